// The analyzer feeds its inputs to the recogniser and publishes results to every transcriber
// module. Inputs in another format than the recogniser's are converted on the way in.
#include <algorithm>
#include <cmath>

#include "macsim/speech.h"
#include "recognizer_engine.h"
#include "speech_script_state.h"
#include "supported_locale.h"

namespace macsim {
namespace {

constexpr const char* kAnalyzerErrorDomain = "SFSpeechErrorDomain";

NSError analyzerError(long code, const std::string& description) {
  return NSError(kAnalyzerErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

const AVAudioFormat kRecognizerFormat(AVAudioCommonFormat::pcmFormatInt16, speech_engine::kSampleRate, 1, true);

// The input's samples as the recogniser takes them; empty when they cannot be converted.
std::optional<std::vector<int16_t>> recognizerSamples(const AVAudioPCMBuffer& input) {
  if (input.format().channelCount() != 1) return std::nullopt;
  if (input.format() == kRecognizerFormat) {
    const int16_t* samples = input.int16ChannelData()[0];
    return std::vector<int16_t>(samples, samples + input.frameLength());
  }
  auto converter = AVAudioConverter::make(input.format(), kRecognizerFormat);
  if (!converter) return std::nullopt;
  double frames = std::ceil(static_cast<double>(input.frameLength()) * kRecognizerFormat.sampleRate() /
                            input.format().sampleRate());
  AVAudioPCMBuffer converted(kRecognizerFormat, static_cast<AVAudioFrameCount>(frames) + 1024);
  bool handedOver = false;
  std::optional<NSError> error;
  auto status = converter->convert(converted, error, [&](AVAudioPacketCount, AVAudioConverterInputStatus& inputStatus) {
    inputStatus = handedOver ? AVAudioConverterInputStatus::endOfStream : AVAudioConverterInputStatus::haveData;
    const AVAudioPCMBuffer* given = handedOver ? nullptr : &input;
    handedOver = true;
    return given;
  });
  if (status == AVAudioConverterOutputStatus::error) return std::nullopt;
  const int16_t* samples = converted.int16ChannelData()[0];
  return std::vector<int16_t>(samples, samples + converted.frameLength());
}

}  // namespace

struct SpeechAnalyzer::Session {
  std::unique_ptr<speech_engine::Utterance> utterance;  // null when results are scripted
  std::optional<std::vector<SpeechTranscriberResult>> scriptedResults;
  bool resultsFail = false;
  bool finalizeFails = false;
};

SpeechAnalyzer::SpeechAnalyzer(SpeechModules modules) : modules_(std::move(modules)) {}

SpeechAnalyzer::~SpeechAnalyzer() { cancelAndFinishNow(); }

std::optional<AVAudioFormat> SpeechAnalyzer::bestAvailableAudioFormat(const SpeechModules&) {
  return speech_script::current().analyzerFormat;
}

void SpeechAnalyzer::prepareToAnalyze(const std::optional<AVAudioFormat>&) {
  // Scripted results need no recogniser.
  if (speech_script::current().scriptedResults) return;
  if (!speech_engine::loadModel()) throw analyzerError(13, "The speech model could not be loaded");
}

std::optional<CMTime> SpeechAnalyzer::analyzeSequence(AnalyzerInputSequence& inputs) {
  speech_script::countAnalysis();
  auto script = speech_script::current();
  auto publish = [&](auto&& action) {
    for (const auto& module : modules_) action(*module->results());
  };
  auto failWith = [&](const NSError& error) -> std::optional<CMTime> {
    // Readers of the results must not wait for an analysis that will never end.
    session_.reset();
    publish([&](SpeechResultSequence& results) { results.fail(error); });
    throw error;
  };

  if (session_) failWith(analyzerError(10, "The analyzer is already analyzing"));
  for (const auto& module : modules_)
    if (!module || !speech_locale::supported(module->locale())) failWith(analyzerError(11, "The locale is not supported"));
  if (script.analysisFails) failWith(analyzerError(12, "Audio analysis failed"));

  auto session = std::make_unique<Session>();
  session->scriptedResults = script.scriptedResults;
  session->resultsFail = script.resultsFail;
  session->finalizeFails = script.finalizeFails;
  if (!session->scriptedResults) {
    session->utterance = speech_engine::beginUtterance();
    if (!session->utterance) failWith(analyzerError(13, "The speech model could not be loaded"));
  }
  session_ = std::move(session);

  int64_t frames = 0;
  int32_t timescale = static_cast<int32_t>(speech_engine::kSampleRate);
  while (auto input = inputs.next()) {
    const auto& buffer = input->buffer();
    if (!buffer) continue;
    auto samples = recognizerSamples(*buffer);
    if (!samples) failWith(analyzerError(14, "The audio format is not supported"));
    timescale = static_cast<int32_t>(buffer->format().sampleRate());
    frames += buffer->frameLength();
    if (!session_->utterance) continue;
    session_->utterance->feed(samples->data(), samples->size());
    std::string partial = session_->utterance->partialText();
    if (!partial.empty()) publish([&](SpeechResultSequence& results) { results.yield({false, partial}); });
  }
  if (frames == 0) return std::nullopt;
  return CMTime{frames, timescale};
}

void SpeechAnalyzer::finalizeAndFinish(CMTime) {
  if (!session_) return;
  auto publish = [&](auto&& action) {
    for (const auto& module : modules_) action(*module->results());
  };
  if (session_->finalizeFails) {
    NSError error = analyzerError(15, "Finalizing the analysis failed");
    publish([&](SpeechResultSequence& results) { results.fail(error); });
    session_.reset();
    throw error;
  }
  std::vector<SpeechTranscriberResult> finals;
  if (session_->scriptedResults) finals = *session_->scriptedResults;
  else if (std::string text = session_->utterance->finish(); !text.empty()) finals.push_back({true, text});
  bool resultsFail = session_->resultsFail;
  session_.reset();  // release the recogniser before readers wake

  publish([&](SpeechResultSequence& results) {
    for (const auto& result : finals) results.yield(result);
    if (resultsFail) results.fail(analyzerError(16, "The result stream failed"));
    else results.finish();
  });
}

void SpeechAnalyzer::cancelAndFinishNow() {
  session_.reset();
  for (const auto& module : modules_)
    if (module) module->results()->finish();
}

}  // namespace macsim
