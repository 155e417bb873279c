#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "macsim/speech.h"
#include "speech_test_audio.h"

namespace macsim {
namespace {

const AVAudioFormat kInt16k(AVAudioCommonFormat::pcmFormatInt16, 16000, 1, true);
const AVAudioFormat kFloat16k(AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, false);

std::shared_ptr<SpeechTranscriber> makeTranscriber(const char* locale = "en-US") {
  return std::make_shared<SpeechTranscriber>(Locale(locale), TranscriptionOptions{}, ReportingOptions{},
                                             AttributeOptions{});
}

std::shared_ptr<AVAudioPCMBuffer> int16Buffer(const std::vector<int16_t>& samples) {
  auto buffer = std::make_shared<AVAudioPCMBuffer>(kInt16k, static_cast<AVAudioFrameCount>(samples.size()));
  buffer->setFrameLength(static_cast<AVAudioFrameCount>(samples.size()));
  std::copy(samples.begin(), samples.end(), buffer->int16ChannelData()[0]);
  return buffer;
}

std::vector<SpeechTranscriberResult> drain(SpeechResultSequence& results) {
  std::vector<SpeechTranscriberResult> all;
  while (auto result = results.next()) all.push_back(*result);
  return all;
}

class AnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override { speech_script::reset(); }
  void TearDown() override { speech_script::reset(); }

  // Analyses one buffer and finalizes through its last sample; answers every result delivered.
  static std::vector<SpeechTranscriberResult> analyse(std::shared_ptr<const AVAudioPCMBuffer> buffer) {
    auto transcriber = makeTranscriber();
    SpeechAnalyzer analyzer({transcriber});
    AnalyzerInputSequence inputs;
    inputs.yield(AnalyzerInput(std::move(buffer)));
    inputs.finish();
    auto last = analyzer.analyzeSequence(inputs);
    if (last) analyzer.finalizeAndFinish(*last);
    else analyzer.cancelAndFinishNow();
    return drain(*transcriber->results());
  }

  static std::string finalText(const std::vector<SpeechTranscriberResult>& results) {
    std::string text;
    for (const auto& result : results)
      if (result.isFinal) text += result.text;
    return text;
  }
};

TEST_F(AnalyzerTest, AnnouncesTheRecognisersFormatUnlessScripted) {
  EXPECT_EQ(SpeechAnalyzer::bestAvailableAudioFormat({makeTranscriber()}), kInt16k);
  speech_script::setAnalyzerFormat(std::nullopt);
  EXPECT_EQ(SpeechAnalyzer::bestAvailableAudioFormat({makeTranscriber()}), std::nullopt);
}

TEST_F(AnalyzerTest, RecognisesHumanRecordings) {
  struct Case {
    const char* file;
    const char* text;
  };
  for (Case c : {Case{"goforward.raw", "go forward ten meters"}, Case{"something.raw", "go somewhere and do something"}}) {
    auto results = analyse(int16Buffer(testing::readRawRecording(c.file)));
    EXPECT_EQ(finalText(results), c.text) << c.file;
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.back().isFinal);
  }
}

// Loud or long noise before a request must not change what the recogniser hears in it.
TEST_F(AnalyzerTest, EachAnalysisIsIndependentOfTheOnesBefore) {
  const std::vector<int16_t> speech = testing::readRawRecording("goforward.raw");
  auto noise = [](size_t seconds, double amplitude) {
    std::vector<int16_t> samples(seconds * 16000);
    uint32_t state = 1;
    for (int16_t& sample : samples) {
      state = (state * 1103515245u + 12345u) & 0x7fffffffu;
      const double x = std::clamp(amplitude * (state / double(0x7fffffff) * 2 - 1), -1.0, 1.0);
      sample = static_cast<int16_t>(x * 32767);
    }
    return samples;
  };
  const std::string alone = finalText(analyse(int16Buffer(speech)));
  EXPECT_EQ(alone, "go forward ten meters");
  // Each of these changed the next transcript while utterances were decoded as a stream.
  for (auto before : {noise(2, 0.3), noise(1, 3.0)}) {
    analyse(int16Buffer(before));
    EXPECT_EQ(finalText(analyse(int16Buffer(speech))), alone);
  }
}

TEST_F(AnalyzerTest, PreparingLoadsTheModelOrSaysWhyNot) {
  SpeechAnalyzer analyzer({makeTranscriber()});
  EXPECT_NO_THROW(analyzer.prepareToAnalyze(kInt16k));
  EXPECT_EQ(finalText(analyse(int16Buffer(testing::readRawRecording("goforward.raw")))), "go forward ten meters");
}

TEST_F(AnalyzerTest, TakesFloatInputByConvertingIt) {
  auto samples = testing::readRawRecording("goforward.raw");
  auto buffer = std::make_shared<AVAudioPCMBuffer>(kFloat16k, static_cast<AVAudioFrameCount>(samples.size()));
  buffer->setFrameLength(static_cast<AVAudioFrameCount>(samples.size()));
  for (size_t i = 0; i < samples.size(); ++i) buffer->floatChannelData()[0][i] = samples[i] / 32768.0f;
  EXPECT_EQ(finalText(analyse(buffer)), "go forward ten meters");
}

TEST_F(AnalyzerTest, NoSamplesGiveNoLastTime) {
  auto transcriber = makeTranscriber();
  SpeechAnalyzer analyzer({transcriber});
  AnalyzerInputSequence inputs;
  inputs.yield(AnalyzerInput(int16Buffer({})));
  inputs.finish();
  EXPECT_EQ(analyzer.analyzeSequence(inputs), std::nullopt);
  analyzer.cancelAndFinishNow();
  EXPECT_TRUE(drain(*transcriber->results()).empty());
}

TEST_F(AnalyzerTest, LastSampleTimeCountsTheFrames) {
  auto transcriber = makeTranscriber();
  SpeechAnalyzer analyzer({transcriber});
  AnalyzerInputSequence inputs;
  inputs.yield(AnalyzerInput(int16Buffer(std::vector<int16_t>(8000, 0))));
  inputs.finish();
  auto last = analyzer.analyzeSequence(inputs);
  ASSERT_TRUE(last);
  EXPECT_DOUBLE_EQ(last->seconds(), 0.5);
}

TEST_F(AnalyzerTest, ScriptedResultsReplaceTheRecognisers) {
  speech_script::setScriptedResults(std::vector<SpeechTranscriberResult>{{false, "go"}, {true, " go"}, {true, "/x"}});
  auto results = analyse(int16Buffer({1, 2, 3}));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(finalText(results), " go/x");
}

TEST_F(AnalyzerTest, FailuresEndTheResultsWithTheError) {
  struct Case {
    const char* name;
    void (*script)();
    bool analysisThrows;
    bool finalizeThrows;
  };
  for (Case c : {Case{"analysis", [] { speech_script::setAnalysisFails(true); }, true, false},
                 Case{"finalize", [] { speech_script::setFinalizeFails(true); }, false, true},
                 Case{"results", [] { speech_script::setResultsFail(true); }, false, false}}) {
    speech_script::reset();
    c.script();
    auto transcriber = makeTranscriber();
    SpeechAnalyzer analyzer({transcriber});
    AnalyzerInputSequence inputs;
    inputs.yield(AnalyzerInput(int16Buffer(testing::readRawRecording("goforward.raw"))));
    inputs.finish();
    std::optional<CMTime> last;
    if (c.analysisThrows) {
      EXPECT_THROW(analyzer.analyzeSequence(inputs), NSError) << c.name;
    } else {
      last = analyzer.analyzeSequence(inputs);
      ASSERT_TRUE(last) << c.name;
      if (c.finalizeThrows) EXPECT_THROW(analyzer.finalizeAndFinish(*last), NSError) << c.name;
      else analyzer.finalizeAndFinish(*last);
    }
    EXPECT_THROW(drain(*transcriber->results()), NSError) << c.name;
  }
}

TEST_F(AnalyzerTest, OtherLocalesAreNotAnalysed) {
  auto transcriber = makeTranscriber("fr-FR");
  SpeechAnalyzer analyzer({transcriber});
  AnalyzerInputSequence inputs;
  inputs.finish();
  EXPECT_THROW(analyzer.analyzeSequence(inputs), NSError);
}

TEST_F(AnalyzerTest, ReaderMayOutliveTranscriberAndAnalyzer) {
  std::shared_ptr<SpeechResultSequence> results;
  std::thread reader;
  std::vector<SpeechTranscriberResult> seen;
  {
    auto transcriber = makeTranscriber();
    results = transcriber->results();
    reader = std::thread([&seen, results] { seen = drain(*results); });
    SpeechAnalyzer analyzer({transcriber});
    AnalyzerInputSequence inputs;
    inputs.yield(AnalyzerInput(int16Buffer(testing::readRawRecording("goforward.raw"))));
    inputs.finish();
    analyzer.analyzeSequence(inputs);
    // Destroyed mid-analysis: the open utterance is cancelled and the reader released.
  }
  reader.join();
  for (const auto& result : seen) EXPECT_FALSE(result.isFinal);
  // The recogniser is free again for the next analysis.
  EXPECT_EQ(finalText(analyse(int16Buffer(testing::readRawRecording("goforward.raw")))), "go forward ten meters");
}

}  // namespace
}  // namespace macsim
