#include "transcription.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "macsim/speech.h"
#include "process_values.h"
#include "results_collector.h"

namespace voxlet {

using macsim::AVAudioFormat;
using macsim::AVAudioFrameCount;
using macsim::AVAudioPCMBuffer;
using macsim::NSError;

AVAudioFormat sourceFormat() {
  return AVAudioFormat(macsim::AVAudioCommonFormat::pcmFormatFloat32, kSourceSampleRate, 1, false);
}

std::shared_ptr<AVAudioPCMBuffer> buffer(const std::vector<float>& samples, const AVAudioFormat& format) {
  const AVAudioFormat source = sourceFormat();
  const auto count = static_cast<AVAudioFrameCount>(samples.size());
  auto sourceBuffer = std::make_shared<AVAudioPCMBuffer>(source, std::max<AVAudioFrameCount>(count, 1));
  sourceBuffer->setFrameLength(count);
  std::copy_n(samples.data(), count, sourceBuffer->floatChannelData()[0]);
  if (format == source) return sourceBuffer;

  auto converter = macsim::AVAudioConverter::make(source, format);
  if (!converter)
    throw NSError(kErrorDomain, kNoConverterCode, {{macsim::NSLocalizedDescriptionKey, "no converter to " + format.description()}});

  // Converting the resampled length back to a frame count must stay in range: out-of-range
  // conversion of a double is undefined.
  constexpr double kLargestFrames = std::numeric_limits<AVAudioFrameCount>::max() - kConversionMarginFrames;
  double resampled = std::min(std::trunc(format.sampleRate() * count / kSourceSampleRate), kLargestFrames);
  auto converted = std::make_shared<AVAudioPCMBuffer>(
      format, static_cast<AVAudioFrameCount>(resampled) + kConversionMarginFrames);

  bool handedOver = false;
  std::optional<NSError> error;
  auto status = converter->convert(*converted, error,
                                   [&](macsim::AVAudioPacketCount, macsim::AVAudioConverterInputStatus& inputStatus) {
                                     if (handedOver) {
                                       inputStatus = macsim::AVAudioConverterInputStatus::endOfStream;
                                       return static_cast<const AVAudioPCMBuffer*>(nullptr);
                                     }
                                     handedOver = true;
                                     inputStatus = macsim::AVAudioConverterInputStatus::haveData;
                                     return static_cast<const AVAudioPCMBuffer*>(sourceBuffer.get());
                                   });
  if (status == macsim::AVAudioConverterOutputStatus::error) {
    if (error) throw *error;
    throw NSError(kErrorDomain, kConversionFailedCode);
  }
  return converted;
}

std::shared_ptr<macsim::SpeechTranscriber> makeTranscriber() {
  return std::make_shared<macsim::SpeechTranscriber>(processValues().locale, macsim::TranscriptionOptions{},
                                                     macsim::ReportingOptions{}, macsim::AttributeOptions{});
}

void prepareTranscription() noexcept {
  try {
    macsim::SpeechModules modules{makeTranscriber()};
    macsim::SpeechAnalyzer analyzer(modules);
    analyzer.prepareToAnalyze(macsim::SpeechAnalyzer::bestAvailableAudioFormat(modules));
  } catch (...) {
  }
}

std::string transcribe(const std::vector<float>& samples) {
  ProcessValues& values = processValues();
  auto transcriber = makeTranscriber();
  macsim::SpeechModules modules{transcriber};
  macsim::SpeechAnalyzer analyzer(modules);

  AVAudioFormat format = macsim::SpeechAnalyzer::bestAvailableAudioFormat(modules).value_or(sourceFormat());
  if (!values.loggedFormat) {
    values.loggedFormat = true;
    logMessage("analyzer format: " + format.description());
  }

  auto converted = buffer(samples, format);
  ResultsCollector collector(transcriber->results());

  macsim::AnalyzerInputSequence inputs;
  inputs.yield(macsim::AnalyzerInput(converted));
  inputs.finish();

  // A failure below leaves the collector unawaited; destroying the analyzer ends its results.
  if (auto lastSampleTime = analyzer.analyzeSequence(inputs)) analyzer.finalizeAndFinish(*lastSampleTime);
  else analyzer.cancelAndFinishNow();

  return trimWhitespaces(collector.text());
}

}  // namespace voxlet
