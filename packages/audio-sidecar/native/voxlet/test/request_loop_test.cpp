#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <regex>
#include <stdexcept>

#include "macsim/exception.h"
#include "serve_loop.h"
#include "voxlet_test_support.h"

namespace voxlet {
namespace {

using macsim::SpeechTranscriberResult;

class RequestLoopTest : public testing::ScriptedSpeechTest {
 protected:
  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };

  Outcome serveInput(std::string bytes, const Transcriber& transcriber = transcribe) {
    testing::InputPipe input(std::move(bytes));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = runRequestLoop(input.readEnd(), asset, transcriber);
    return {status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  }

  // Replies with the varying `ms` value replaced by 0.
  static std::string withoutTimes(const std::string& out) {
    return std::regex_replace(out, std::regex("\"ms\":[0-9.e+-]+"), "\"ms\":0");
  }

  Asset asset;
};

std::string header(uint32_t count) {
  std::string bytes;
  testing::appendHeader(bytes, count);
  return bytes;
}

TEST_F(RequestLoopTest, InputEndingAtOrInsideAHeaderEndsQuietly) {
  for (std::string input : {std::string(), std::string("\x01\x00", 2), std::string("\x01\x00\x00", 3)}) {
    Outcome outcome = serveInput(input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_F(RequestLoopTest, MalformedFramesEndWithStatus3AndNoReply) {
  struct Case {
    const char* name;
    std::string input;
  };
  for (const Case& c : std::vector<Case>{
           {"one over the limit", header(1'920'001)},
           {"top bit only", header(0x80000000u)},
           {"largest count", header(0xFFFFFFFFu)},
           {"truncated payload", header(3) + std::string(11, '\0')},
           {"header without payload", header(1)},
       }) {
    Outcome outcome = serveInput(c.input);
    EXPECT_EQ(outcome.status, 3) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_EQ(outcome.err, "voxlet: bad frame\n") << c.name;
  }
}

TEST_F(RequestLoopTest, RepliesFollowTheAssetState) {
  struct Case {
    const char* name;
    bool ready;
    std::optional<std::string> failed;
    std::string reply;
  };
  macsim::speech_script::setScriptedResults(std::vector<SpeechTranscriberResult>{{true, "ok"}});
  for (const Case& c : std::vector<Case>{
           {"installing", false, std::nullopt, "{\"error\":\"asset-installing\",\"ms\":0,\"text\":\"\"}\n"},
           {"failed", false, "Error Domain=x Code=3 \"down/load\"",
            "{\"error\":\"Error Domain=x Code=3 \\\"down\\/load\\\"\",\"ms\":0,\"text\":\"\"}\n"},
           {"ready", true, std::nullopt, "{\"ms\":0,\"text\":\"ok\"}\n"},
       }) {
    asset.set(c.ready, c.failed);
    Outcome outcome = serveInput(testing::frame({0.1f, 0.2f}));
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(withoutTimes(outcome.out), c.reply) << c.name;
  }
}

TEST_F(RequestLoopTest, SeveralFramesAreAnsweredInOrderAndAFailureDoesNotStopTheLoop) {
  asset.set(true, std::nullopt);
  macsim::speech_script::setScriptedResults(std::vector<SpeechTranscriberResult>{{true, "a/b"}});
  macsim::speech_script::setConverterUnavailable(true);
  macsim::speech_script::setAnalyzerFormat(
      macsim::AVAudioFormat(macsim::AVAudioCommonFormat::pcmFormatFloat32, 48000, 1, false));
  // The first request fails (no converter to 48 kHz); the next ones are served as usual.
  std::string input = testing::frame({0.5f});
  Outcome first = serveInput(input);
  macsim::speech_script::setConverterUnavailable(false);
  macsim::speech_script::setAnalyzerFormat(std::nullopt);
  Outcome rest = serveInput(testing::frame({}) + testing::frame({0.25f, 0.5f}));
  EXPECT_EQ(withoutTimes(first.out),
            "{\"error\":\"Error Domain=voxlet Code=1 \\\"no converter to <AVAudioFormat:  1 ch,  48000 Hz, Float32>\\\" "
            "UserInfo={NSLocalizedDescription=no converter to <AVAudioFormat:  1 ch,  48000 Hz, Float32>}\",\"ms\":0,"
            "\"text\":\"\"}\n");
  EXPECT_EQ(withoutTimes(rest.out), "{\"ms\":0,\"text\":\"\"}\n{\"ms\":0,\"text\":\"a\\/b\"}\n");
  EXPECT_EQ(rest.status, 0);
}

// Only the platform's errors are expected from a transcription; anything else a request throws
// must still become its reply, and the next request is served.
TEST_F(RequestLoopTest, FailuresOfAnyKindBecomeErrorReplies) {
  asset.set(true, std::nullopt);
  struct Case {
    std::function<void()> fail;
    std::string error;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] { throw std::runtime_error("the collector could not start"); }, "the collector could not start"},
      {[] { throw macsim::NSException(NSInternalInconsistencyException, "analyzer gone"); }, "analyzer gone"},
      {[] { throw 7; }, "transcription failed"},
  };
  for (const Case& c : cases) {
    int calls = 0;
    Outcome outcome = serveInput(testing::frame({0.5f}) + testing::frame({0.25f}), [&](const std::vector<float>&) {
      if (++calls == 1) c.fail();
      return std::string("next");
    });
    EXPECT_EQ(outcome.status, 0) << c.error;
    EXPECT_EQ(withoutTimes(outcome.out),
              "{\"error\":\"" + c.error + "\",\"ms\":0,\"text\":\"\"}\n{\"ms\":0,\"text\":\"next\"}\n");
  }
}

TEST_F(RequestLoopTest, TheLargestFrameIsAccepted) {
  asset.set(true, std::nullopt);
  macsim::speech_script::setScriptedResults(std::vector<SpeechTranscriberResult>{{true, "long"}});
  Outcome outcome = serveInput(testing::frame(std::vector<float>(1'920'000, 0.0f)));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(withoutTimes(outcome.out), "{\"ms\":0,\"text\":\"long\"}\n");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(RequestLoopTest, RealSpeechIsTranscribed) {
  asset.set(true, std::nullopt);
  Outcome outcome = serveInput(testing::frame(testing::recordingAsFloats("goforward.raw")));
  EXPECT_EQ(withoutTimes(outcome.out), "{\"ms\":0,\"text\":\"go forward ten meters\"}\n");
}

}  // namespace
}  // namespace voxlet
