// Drawn rooms whose echo moves later halfway through, with a recorded far end: the echo must stay
// suppressed while the new delay is found, and be removed once it is.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend_runner.h"
#include "echo_reduction.h"
#include "scenario.h"

namespace aec_quality {
namespace {

constexpr float kMoveAtS = 6.f;

// A drawn room whose echo moves jump_ms later at kMoveAtS; nothing when the room is no longer
// drawn.
std::optional<Scenario> JumpedRoom(int drawn_set, const char* name, int jump_ms) {
  auto room = FindScenario(DrawnScenarios(drawn_set), name);
  if (!room) return std::nullopt;
  room->change_at_s = kMoveAtS;
  room->changed_delay_ms = room->delay_ms + jump_ms;
  return Generate(*room, kScenarioSeconds);
}

TEST(DelayJumpTest, KeepsTheEchoSuppressedWhileTheNewDelayIsFound) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  struct Room {
    int drawn_set;
    const char* name;
  } rooms[] = {
      // Right after the move, the adaptive filter and the room's model still follow the old
      // path: the new path's echo stands above what they predict and passes the linear stage
      // whole, as a near-end talker would. Called a talker, it came through the suppression.
      {6, "draw6_8_rt022_d173"},
      // The echo starts 77 ms late, just before a lag range boundary: the first estimate reads
      // the next range's first lag, 24 ms late. Left there, it never followed the move.
      {6, "draw6_9_rt052_d077"},
      // Echo alone, but read as a talker's on single syllables after the move: for half a
      // second after such a call, a talker coming back is weighed with the call's thresholds.
      // The new path's echo must not pass for one: it kept 15.6 dB in the 2 s after the move.
      {2, "draw2_2_rt043_d152"},
  };
  for (const Room& r : rooms) {
    const auto jumped = JumpedRoom(r.drawn_set, r.name, 80);
    ASSERT_TRUE(jumped.has_value()) << r.name << " is no longer among the drawn rooms";
    const Scenario& s = *jumped;
    const size_t change = static_cast<size_t>(kMoveAtS * kRateHz);
    for (const std::string backend : {"standalone", "reference"}) {
      auto canceller = MakeBackend(backend);
      ASSERT_NE(canceller, nullptr);
      const RunOutput run = aec_quality::Run(*canceller, s.far_end, s.mic);
      EXPECT_GT(Erle(s, run.output, change, change + 2 * kRateHz), 18.0)
          << r.name << " " << backend;
      EXPECT_GT(Erle(s, run.output, change + kRateHz, s.mic.size()), 26.0)
          << r.name << " " << backend;
    }
  }
}

// A jump of 150 ms on a far end of voiced speech: the lag range holding the new echo reads its
// onset a few milliseconds apart from one update to the next, and no onset won long enough in a
// row to move the estimate. These rooms kept 7.8-12.9 dB from a second after the move on.
TEST(DelayJumpTest, FollowsALongerJumpOnAVoicedFarEnd) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  struct Room {
    int drawn_set;
    const char* name;
    const char* backend;
  } rooms[] = {
      {7, "draw7_4_rt056_d188", "standalone"},
      {7, "draw7_4_rt056_d188", "reference"},
      {4, "draw4_8_rt059_d289", "standalone"},
      {7, "draw7_6_rt059_d172", "standalone"},
  };
  for (const Room& r : rooms) {
    const auto jumped = JumpedRoom(r.drawn_set, r.name, 150);
    ASSERT_TRUE(jumped.has_value()) << r.name << " is no longer among the drawn rooms";
    const Scenario& s = *jumped;
    auto canceller = MakeBackend(r.backend);
    ASSERT_NE(canceller, nullptr);
    const RunOutput run = aec_quality::Run(*canceller, s.far_end, s.mic);
    const size_t change = static_cast<size_t>(kMoveAtS * kRateHz);
    EXPECT_GT(Erle(s, run.output, change + kRateHz, s.mic.size()), 24.0)
        << r.name << " " << r.backend;
  }
}

}  // namespace
}  // namespace aec_quality
