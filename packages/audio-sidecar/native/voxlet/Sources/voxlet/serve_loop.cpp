#include "serve_loop.h"

#include <unistd.h>

#include <chrono>

#include "fd_io.h"
#include "parent_watchdog.h"
#include "process_values.h"
#include "reply_line.h"
#include "request_frame.h"
#include "transcription.h"

namespace voxlet {
namespace {

constexpr const char* kAssetInstallingError = "asset-installing";

using WallClock = std::chrono::system_clock;

double millisecondsSince(WallClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(WallClock::now() - t0).count();
}

ReplyObject errorReply(std::string error, double ms) {
  return {{"error", std::move(error)}, {"ms", ms}, {"text", std::string()}};
}

ReplyObject answer(const std::vector<float>& samples, WallClock::time_point t0, const Asset& asset) {
  if (asset.ready()) {
    try {
      std::string text = transcribe(samples);
      return {{"ms", millisecondsSince(t0)}, {"text", std::move(text)}};
    } catch (const macsim::NSError& error) {
      return errorReply(error.description(), millisecondsSince(t0));
    }
  }
  double ms = millisecondsSince(t0);
  return errorReply(asset.failed().value_or(kAssetInstallingError), ms);
}

}  // namespace

int runRequestLoop(int inputFd, Asset& asset) {
  for (;;) {
    auto header = readExactly(inputFd, kHeaderBytes);
    if (!header) return kExitNormal;
    uint32_t sampleCount = sampleCountFromHeader(std::span<const uint8_t, kHeaderBytes>(header->data(), kHeaderBytes));
    if (sampleCount > kMaxSampleCount) {
      logMessage("bad frame");
      return kExitMalformedFrame;
    }
    auto payload = readExactly(inputFd, payloadBytes(sampleCount));
    if (!payload) {
      logMessage("bad frame");
      return kExitMalformedFrame;
    }
    std::vector<float> samples = samplesFromPayload(*payload);
    payload.reset();
    auto t0 = WallClock::now();
    line(answer(samples, t0, asset));
  }
}

void serve() {
  startParentWatchdog();
  auto asset = std::make_shared<Asset>();  // shared with a background installation
  startModel(asset);
  leaveProcess(runRequestLoop(STDIN_FILENO, *asset));
}

}  // namespace voxlet
