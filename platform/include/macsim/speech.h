// Speech framework stand-in: the on-device transcriber, the analyzer that drives it and the asset
// inventory, backed by pocketsphinx and its US English model. The framework's asynchronous calls
// are blocking calls here; callers run them on threads of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macsim/avfaudio.h"

namespace macsim {

struct Locale {
  explicit Locale(std::string identifier) : identifier(std::move(identifier)) {}
  std::string identifier;
};

// A media time: value / timescale seconds.
struct CMTime {
  int64_t value = 0;
  int32_t timescale = 1;
  double seconds() const { return static_cast<double>(value) / timescale; }
};

// The transcriber's option sets. The stand-in offers no options, so only the empty sets exist.
struct TranscriptionOptions {};
struct ReportingOptions {};
struct AttributeOptions {};

struct SpeechTranscriberResult {
  bool isFinal = false;
  std::string text;  // the plain characters of the attributed text
};

// An asynchronous sequence of transcriber results, read one at a time.
class MACSIM_API SpeechResultSequence {
 public:
  // Blocks for the next result; nullopt once the sequence has ended. Throws NSError when it failed.
  std::optional<SpeechTranscriberResult> next();

  // Producer side, used by the analyzer.
  void yield(SpeechTranscriberResult result);
  void finish();
  void fail(NSError error);

 private:
  struct State;
  std::shared_ptr<State> state_ = makeState();
  static std::shared_ptr<State> makeState();
};

class MACSIM_API SpeechTranscriber {
 public:
  SpeechTranscriber(Locale locale, TranscriptionOptions, ReportingOptions, AttributeOptions);

  // Whether on-device transcription exists on this machine at all.
  static bool isAvailable();

  const Locale& locale() const { return locale_; }
  // Shared so that a reader may outlive the transcriber.
  std::shared_ptr<SpeechResultSequence> results() const { return results_; }

 private:
  Locale locale_;
  std::shared_ptr<SpeechResultSequence> results_ = std::make_shared<SpeechResultSequence>();
};

using SpeechModules = std::vector<std::shared_ptr<SpeechTranscriber>>;

class MACSIM_API AnalyzerInput {
 public:
  explicit AnalyzerInput(std::shared_ptr<const AVAudioPCMBuffer> buffer) : buffer_(std::move(buffer)) {}
  const std::shared_ptr<const AVAudioPCMBuffer>& buffer() const { return buffer_; }

 private:
  std::shared_ptr<const AVAudioPCMBuffer> buffer_;
};

// An input sequence with unbounded buffering: yield never blocks, next blocks until an element
// arrives or the sequence is finished.
class MACSIM_API AnalyzerInputSequence {
 public:
  AnalyzerInputSequence();
  ~AnalyzerInputSequence();
  void yield(AnalyzerInput input);
  void finish();
  std::optional<AnalyzerInput> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class MACSIM_API SpeechAnalyzer {
 public:
  explicit SpeechAnalyzer(SpeechModules modules);
  // An analysis still open is cancelled: the recogniser is released and the results end.
  ~SpeechAnalyzer();
  SpeechAnalyzer(const SpeechAnalyzer&) = delete;
  SpeechAnalyzer& operator=(const SpeechAnalyzer&) = delete;

  // The format the analyzer takes without converting; nullopt when it names none.
  static std::optional<AVAudioFormat> bestAvailableAudioFormat(const SpeechModules& compatibleWith);

  // Loads what analysis needs (the recogniser's model) ahead of the first analysis, so that it
  // does not pay for it. Throws NSError when the model cannot be loaded.
  void prepareToAnalyze(const std::optional<AVAudioFormat>& format);

  // Analyses every input until the sequence finishes; answers the time of the last sample taken,
  // or nullopt when no sample arrived. Throws NSError.
  std::optional<CMTime> analyzeSequence(AnalyzerInputSequence& inputs);
  // Ends the analysis, delivers the final results and ends the results. Throws NSError.
  void finalizeAndFinish(CMTime through);
  // Ends the analysis without final results.
  void cancelAndFinishNow();

 private:
  struct Session;
  SpeechModules modules_;
  std::unique_ptr<Session> session_;
};

class MACSIM_API AssetInstallationRequest {
 public:
  // Downloads and installs the assets. Throws NSError.
  void downloadAndInstall();
};

class MACSIM_API AssetInventory {
 public:
  enum class Status { unsupported, supported, downloading, installed };
  static Status status(const SpeechModules& forModules);
  // nullptr when nothing needs installing. Throws NSError.
  static std::shared_ptr<AssetInstallationRequest> assetInstallationRequest(const SpeechModules& supporting);
};

// Scripted modes of the stand-in, for tests: states and failures that this machine cannot
// produce by itself. reset() returns to the real behaviour.
namespace speech_script {

enum class AssetMode {
  real,              // installed exactly when the model files are present
  missing,           // not installed; the download installs it
  downloadFails,     // not installed; downloadAndInstall throws
  requestFails,      // not installed; assetInstallationRequest throws
  missingNoRequest,  // not installed, yet the inventory has nothing to install
};
enum class ConversionFailure { none, withError, withoutError };

MACSIM_API void reset();
MACSIM_API void setTranscriberAvailable(bool available);
MACSIM_API void setAssetMode(AssetMode mode);
// While held, downloadAndInstall blocks until releaseDownload() or reset().
MACSIM_API void holdDownload();
MACSIM_API void releaseDownload();
// Default: 16-bit integer, 16 kHz, mono. nullopt: the analyzer names no format.
MACSIM_API void setAnalyzerFormat(std::optional<AVAudioFormat> format);
MACSIM_API void setConverterUnavailable(bool unavailable);
MACSIM_API void setConversionFailure(ConversionFailure failure);
MACSIM_API void setAnalysisFails(bool fails);
MACSIM_API void setFinalizeFails(bool fails);
MACSIM_API void setResultsFail(bool fail);
// When set, the analyzer delivers exactly these results instead of the recogniser's.
MACSIM_API void setScriptedResults(std::optional<std::vector<SpeechTranscriberResult>> results);

// Observations.
MACSIM_API int downloadsStarted();
MACSIM_API int convertersMade();
MACSIM_API int analysesStarted();

}  // namespace speech_script

}  // namespace macsim
