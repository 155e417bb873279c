#include <condition_variable>
#include <mutex>

#include "speech_script_state.h"

namespace macsim::speech_script {
namespace {

// By default the analyzer names the recogniser's own input format.
Snapshot defaultSnapshot() {
  Snapshot snapshot;
  snapshot.analyzerFormat = AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 16000, 1, true);
  return snapshot;
}

struct Script {
  std::mutex mutex;
  std::condition_variable downloadReleased;
  Snapshot snapshot = defaultSnapshot();
  bool downloadHeld = false;
  int downloads = 0;
  int converters = 0;
  int analyses = 0;
};

// Leaked on purpose: installation and collector threads may still read it at process exit.
Script& script() {
  static Script* instance = new Script;
  return *instance;
}

template <typename Change>
void edit(Change change) {
  Script& s = script();
  std::lock_guard lock(s.mutex);
  change(s);
}

}  // namespace

void reset() {
  edit([](Script& s) {
    s.snapshot = defaultSnapshot();
    s.downloadHeld = false;
    s.downloads = s.converters = s.analyses = 0;
  });
  script().downloadReleased.notify_all();
}

void setTranscriberAvailable(bool available) { edit([&](Script& s) { s.snapshot.transcriberAvailable = available; }); }
void setAssetMode(AssetMode mode) { edit([&](Script& s) { s.snapshot.assetMode = mode; }); }
void holdDownload() { edit([](Script& s) { s.downloadHeld = true; }); }
void releaseDownload() {
  edit([](Script& s) { s.downloadHeld = false; });
  script().downloadReleased.notify_all();
}
void setAnalyzerFormat(std::optional<AVAudioFormat> format) { edit([&](Script& s) { s.snapshot.analyzerFormat = format; }); }
void setConverterUnavailable(bool unavailable) { edit([&](Script& s) { s.snapshot.converterUnavailable = unavailable; }); }
void setConversionFailure(ConversionFailure failure) { edit([&](Script& s) { s.snapshot.conversionFailure = failure; }); }
void setAnalysisFails(bool fails) { edit([&](Script& s) { s.snapshot.analysisFails = fails; }); }
void setFinalizeFails(bool fails) { edit([&](Script& s) { s.snapshot.finalizeFails = fails; }); }
void setResultsFail(bool fail) { edit([&](Script& s) { s.snapshot.resultsFail = fail; }); }
void setScriptedResults(std::optional<std::vector<SpeechTranscriberResult>> results) {
  edit([&](Script& s) { s.snapshot.scriptedResults = std::move(results); });
}

int downloadsStarted() {
  std::lock_guard lock(script().mutex);
  return script().downloads;
}
int convertersMade() {
  std::lock_guard lock(script().mutex);
  return script().converters;
}
int analysesStarted() {
  std::lock_guard lock(script().mutex);
  return script().analyses;
}

Snapshot current() {
  std::lock_guard lock(script().mutex);
  return script().snapshot;
}

void waitForDownloadRelease() {
  Script& s = script();
  std::unique_lock lock(s.mutex);
  s.downloadReleased.wait(lock, [&] { return !s.downloadHeld; });
}

void markInstalled() { edit([](Script& s) { s.snapshot.assetMode = AssetMode::real; }); }
void countDownload() { edit([](Script& s) { ++s.downloads; }); }
void countConverter() { edit([](Script& s) { ++s.converters; }); }
void countAnalysis() { edit([](Script& s) { ++s.analyses; }); }

}  // namespace macsim::speech_script
