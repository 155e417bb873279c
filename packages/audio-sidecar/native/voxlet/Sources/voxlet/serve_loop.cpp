#include "serve_loop.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <optional>

#include "failure_description.h"
#include "fd_io.h"
#include "parent_watchdog.h"
#include "process_values.h"
#include "reply_line.h"
#include "request_frame.h"
#include "transcription.h"

namespace voxlet {
namespace {

constexpr const char* kAssetInstallingError = "asset-installing";
// The `error` of a request whose payload or reply needed more memory than there was.
constexpr const char* kOutOfMemoryError = kOutOfMemoryDescription;
// The `error` of a failure that carries no description of its own.
constexpr const char* kUndescribedError = "transcription failed";
// Read size when a payload that cannot be held is skipped.
constexpr size_t kSkipChunkBytes = 64 * 1024;

using WallClock = std::chrono::system_clock;

double millisecondsSince(WallClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(WallClock::now() - t0).count();
}

ReplyObject errorReply(std::string error, double ms) {
  return {{"error", std::move(error)}, {"ms", ms}, {"text", std::string()}};
}

ReplyObject answer(const std::vector<float>& samples, WallClock::time_point t0, const Asset& asset,
                   const Transcriber& transcriber) {
  if (asset.ready()) {
    try {
      std::string text = transcriber(samples);
      return {{"ms", millisecondsSince(t0)}, {"text", std::move(text)}};
    } catch (...) {
      return errorReply(describeCurrentFailure(kUndescribedError), millisecondsSince(t0));
    }
  }
  double ms = millisecondsSince(t0);
  return errorReply(asset.failed().value_or(kAssetInstallingError), ms);
}

// Reads and drops `count` bytes in small pieces; false when the input ends first.
bool skipExactly(int fd, uint64_t count) {
  uint8_t chunk[kSkipChunkBytes];
  while (count > 0) {
    ssize_t got = read(fd, chunk, static_cast<size_t>(std::min<uint64_t>(count, sizeof chunk)));
    if (got <= 0) return false;
    count -= static_cast<uint64_t>(got);
  }
  return true;
}

enum class Payload { read, cutShort, tooLargeToHold };

// The request's samples. A payload that cannot be held is still read off the input, so that
// the next frame starts where it should.
Payload readSamples(int inputFd, uint32_t sampleCount, std::vector<float>& samples) {
  std::optional<std::vector<uint8_t>> payload;
  try {
    payload = readExactly(inputFd, payloadBytes(sampleCount));  // allocates before it reads
  } catch (const std::bad_alloc&) {
    return skipExactly(inputFd, payloadBytes(sampleCount)) ? Payload::tooLargeToHold : Payload::cutShort;
  }
  if (!payload) return Payload::cutShort;
  try {
    samples = samplesFromPayload(*payload);
  } catch (const std::bad_alloc&) {
    return Payload::tooLargeToHold;
  }
  return Payload::read;
}

// Writes the reply; when even building it fails, a reply that needs next to nothing instead.
void reply(const std::function<ReplyObject()>& build) {
  try {
    line(build());
  } catch (...) {
    line(errorReply(kOutOfMemoryError, 0.0));
  }
}

}  // namespace

int runRequestLoop(int inputFd, Asset& asset, const Transcriber& transcriber) {
  for (;;) {
    auto header = readExactly(inputFd, kHeaderBytes);
    if (!header) return kExitNormal;
    uint32_t sampleCount = sampleCountFromHeader(std::span<const uint8_t, kHeaderBytes>(header->data(), kHeaderBytes));
    if (sampleCount > kMaxSampleCount) {
      logMessage("bad frame");
      return kExitMalformedFrame;
    }
    std::vector<float> samples;
    const Payload payload = readSamples(inputFd, sampleCount, samples);
    if (payload == Payload::cutShort) {
      logMessage("bad frame");
      return kExitMalformedFrame;
    }
    auto t0 = WallClock::now();
    if (payload == Payload::tooLargeToHold) {
      reply([&] { return errorReply(kOutOfMemoryError, millisecondsSince(t0)); });
      continue;
    }
    reply([&] { return answer(samples, t0, asset, transcriber); });
  }
}

void serve() {
  try {
    startParentWatchdog();
    auto asset = std::make_shared<Asset>();  // shared with a background installation
    startModel(asset);
    leaveProcess(runRequestLoop(STDIN_FILENO, *asset));
  } catch (...) {
    // Only the start-up can fail here (no thread for the watchdog, no memory at all): every
    // request's own failure is answered inside the loop.
    leaveWithInternalFailure();
  }
}

}  // namespace voxlet
