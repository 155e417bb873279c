#include <gtest/gtest.h>

#include "transcription.h"
#include "voxlet_test_support.h"

namespace voxlet {
namespace {

using macsim::AVAudioCommonFormat;
using macsim::AVAudioFormat;
using macsim::NSError;
using macsim::SpeechTranscriberResult;
namespace script = macsim::speech_script;

using TranscriptionTest = testing::ScriptedSpeechTest;

const AVAudioFormat kFloat48k(AVAudioCommonFormat::pcmFormatFloat32, 48000, 1, false);

TEST_F(TranscriptionTest, BufferCapacityIsTheResampledLengthPlusMargin) {
  struct Case {
    size_t samples;
    AVAudioFormat format;
    uint32_t capacity;
  };
  for (const Case& c : std::vector<Case>{
           {16000, kFloat48k, 49'024},
           {1, AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 22050, 1, true), 1 + 1024},  // 1.378 truncated
           {0, kFloat48k, 1024},
       }) {
    auto converted = buffer(std::vector<float>(c.samples, 0.1f), c.format);
    EXPECT_EQ(converted->frameCapacity(), c.capacity) << c.format.description();
    EXPECT_EQ(converted->format(), c.format);
  }
}

TEST_F(TranscriptionTest, SourceFormatNeedsNoConverter) {
  auto none = buffer({}, sourceFormat());
  EXPECT_EQ(none->frameCapacity(), 1u);
  EXPECT_EQ(none->frameLength(), 0u);
  auto some = buffer({0.5f, -0.25f}, sourceFormat());
  EXPECT_EQ(some->frameLength(), 2u);
  EXPECT_EQ(some->floatChannelData()[0][1], -0.25f);
  EXPECT_EQ(script::convertersMade(), 0);
}

TEST_F(TranscriptionTest, ConversionErrors) {
  struct Case {
    const char* name;
    void (*setUp)();
    std::string printed;
  };
  for (const Case& c : std::vector<Case>{
           {"no converter", [] { script::setConverterUnavailable(true); },
            "Error Domain=voxlet Code=1 \"no converter to <AVAudioFormat:  1 ch,  48000 Hz, Float32>\" "
            "UserInfo={NSLocalizedDescription=no converter to <AVAudioFormat:  1 ch,  48000 Hz, Float32>}"},
           {"converter's error", [] { script::setConversionFailure(script::ConversionFailure::withError); },
            "Error Domain=NSOSStatusErrorDomain Code=-50 \"(null)\""},
           {"no error given", [] { script::setConversionFailure(script::ConversionFailure::withoutError); },
            "Error Domain=voxlet Code=2 \"(null)\""},
       }) {
    script::reset();
    c.setUp();
    try {
      buffer({0.1f}, kFloat48k);
      ADD_FAILURE() << c.name;
    } catch (const NSError& error) {
      EXPECT_EQ(error.description(), c.printed) << c.name;
    }
  }
}

TEST_F(TranscriptionTest, AnalyzerFormatIsLoggedOnceEvenWhenThatRequestFails) {
  processValues().loggedFormat = false;
  script::setAnalysisFails(true);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(transcribe({0.1f}), NSError);
  script::setAnalysisFails(false);
  script::setScriptedResults(std::vector<SpeechTranscriberResult>{{true, "x"}});
  EXPECT_EQ(transcribe({0.1f}), "x");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "voxlet: analyzer format: <AVAudioFormat:  1 ch,  16000 Hz, Int16>\n");
  EXPECT_TRUE(processValues().loggedFormat);
}

TEST_F(TranscriptionTest, OnlyFinalResultsJoinedThenTrimmed) {
  struct Case {
    std::vector<SpeechTranscriberResult> results;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {{{false, "go"}, {true, "go "}, {false, "for"}, {true, "forward"}}, "go forward"},
           {{{true, " leading"}, {true, " and trailing line feed\n"}}, "leading and trailing line feed\n"},
           {{{true, "   "}, {true, "\t"}}, ""},
           {{{true, "\xC2\xA0wide\xE3\x80\x80"}}, "wide"},  // no-break and ideographic spaces
           {{{true, "\nkept\n"}}, "\nkept\n"},
           {{}, ""},
       }) {
    script::setScriptedResults(c.results);
    EXPECT_EQ(transcribe({0.1f, 0.2f}), c.text);
  }
}

TEST_F(TranscriptionTest, EmptyRequestIsCancelledAndAnswersEmpty) {
  EXPECT_EQ(transcribe({}), "");
}

TEST_F(TranscriptionTest, FallbackFormatHandsTheSamplesOverUnconverted) {
  script::setAnalyzerFormat(std::nullopt);
  EXPECT_EQ(transcribe(testing::recordingAsFloats("goforward.raw")), "go forward ten meters");
  EXPECT_EQ(script::convertersMade(), 1);  // the analyzer's own, none by the program
}

TEST_F(TranscriptionTest, RealSpeech) {
  struct Case {
    const char* file;
    const char* text;
  };
  for (Case c : {Case{"goforward.raw", "go forward ten meters"}, Case{"something.raw", "go somewhere and do something"}})
    EXPECT_EQ(transcribe(testing::recordingAsFloats(c.file)), c.text);
}

TEST_F(TranscriptionTest, FailuresAfterTheCollectorStartedLeaveTheNextRequestWhole) {
  for (auto fail : {&script::setFinalizeFails, &script::setResultsFail, &script::setAnalysisFails}) {
    script::reset();
    fail(true);
    EXPECT_THROW(transcribe(testing::recordingAsFloats("goforward.raw")), NSError);
    fail(false);
    EXPECT_EQ(transcribe(testing::recordingAsFloats("goforward.raw")), "go forward ten meters");
  }
}

}  // namespace
}  // namespace voxlet
