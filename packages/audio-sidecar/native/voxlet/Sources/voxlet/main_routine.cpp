#include "main_routine.h"

#include <thread>

#include "macsim/speech.h"
#include "os_version.h"
#include "process_values.h"
#include "reply_line.h"
#include "serve_loop.h"
#include "speech_asset.h"

namespace voxlet {
namespace {

constexpr const char* kUsage = "usage: voxlet --serve | --probe";

int probe() {
  bool available = macsim::SpeechTranscriber::isAvailable();
  bool installed = available && assetInstalled();
  line({{"assetInstalled", installed}, {"available", available}, {"os", operatingSystemVersionString()}});
  return kExitNormal;
}

int serveOnWorker() {
  if (!macsim::SpeechTranscriber::isAvailable()) {
    logMessage("SpeechTranscriber unavailable");
    return kExitUnavailable;
  }
  // The request task blocks in its reads; the main thread only waits for it.
  std::thread worker([] { serve(); });
  worker.join();
  return kExitNormal;
}

}  // namespace

int runMainRoutine(std::vector<std::string> args) {
  ProcessValues& values = processValues();
  values.locale = macsim::Locale("en-US");
  values.loggedFormat = false;
  values.args = std::move(args);

  if (values.args.empty()) {
    logMessage(kUsage);
    return kExitUsage;
  }
  const std::string& mode = values.args.front();
  if (mode == "--probe") return probe();
  if (mode == "--serve") return serveOnWorker();
  logMessage(kUsage);
  return kExitUsage;
}

}  // namespace voxlet
