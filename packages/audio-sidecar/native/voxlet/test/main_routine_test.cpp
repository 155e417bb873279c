#include <gtest/gtest.h>

#include "main_routine.h"
#include "voxlet_test_support.h"

namespace voxlet {
namespace {

using MainRoutineTest = testing::ScriptedSpeechTest;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int status = runMainRoutine(std::move(args));
  return {status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
}

TEST_F(MainRoutineTest, UnknownOrMissingModeIsUsage) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"--PROBE"}, {"probe"}, {""}, {"--serve2"}}) {
    Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "voxlet: usage: voxlet --serve | --probe\n");
  }
}

TEST_F(MainRoutineTest, ProbeReportsAvailabilityAndAsset) {
  struct Case {
    bool available;
    macsim::speech_script::AssetMode mode;
    const char* prefix;
  };
  using macsim::speech_script::AssetMode;
  for (Case c : {Case{true, AssetMode::real, "{\"assetInstalled\":true,\"available\":true,\"os\":\""},
                 Case{true, AssetMode::missing, "{\"assetInstalled\":false,\"available\":true,\"os\":\""},
                 Case{false, AssetMode::real, "{\"assetInstalled\":false,\"available\":false,\"os\":\""}}) {
    macsim::speech_script::reset();
    macsim::speech_script::setTranscriberAvailable(c.available);
    macsim::speech_script::setAssetMode(c.mode);
    Outcome outcome = run({"--probe", "--serve"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with(c.prefix)) << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("\"}\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(macsim::speech_script::downloadsStarted(), 0);  // a probe never installs
  }
}

TEST_F(MainRoutineTest, ServeWithoutTranscriberEndsWithStatus2) {
  macsim::speech_script::setTranscriberAvailable(false);
  Outcome outcome = run({"--serve"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "voxlet: SpeechTranscriber unavailable\n");
}

TEST_F(MainRoutineTest, ResetsProcessValues) {
  processValues().loggedFormat = true;
  run({"x", "y"});
  EXPECT_EQ(processValues().locale.identifier, "en-US");
  EXPECT_FALSE(processValues().loggedFormat);
  EXPECT_EQ(processValues().args, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace voxlet
