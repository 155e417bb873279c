// The scripted modes as the stand-in's own sources read them.
#pragma once

#include <optional>
#include <vector>

#include "macsim/speech.h"

namespace macsim::speech_script {

struct Snapshot {
  bool transcriberAvailable = true;
  AssetMode assetMode = AssetMode::real;
  std::optional<AVAudioFormat> analyzerFormat;
  bool converterUnavailable = false;
  ConversionFailure conversionFailure = ConversionFailure::none;
  bool analysisFails = false;
  bool finalizeFails = false;
  bool resultsFail = false;
  std::optional<std::vector<SpeechTranscriberResult>> scriptedResults;
};

Snapshot current();
// Blocks while the download is held.
void waitForDownloadRelease();
void markInstalled();  // a scripted download succeeded: the model counts as present from now on
void countDownload();
void countConverter();
void countAnalysis();

}  // namespace macsim::speech_script
