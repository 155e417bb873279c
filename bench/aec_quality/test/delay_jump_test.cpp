// Drawn rooms whose echo moves 80 ms later halfway through, with a recorded far end: the echo must
// stay suppressed while the new delay is found, and be removed once it is.
#include <gtest/gtest.h>

#include <string>

#include "backend_runner.h"
#include "echo_reduction.h"
#include "scenario.h"

namespace aec_quality {
namespace {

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
    auto room = FindScenario(DrawnScenarios(r.drawn_set), r.name);
    ASSERT_TRUE(room.has_value()) << r.name << " is no longer among the drawn rooms";
    room->change_at_s = 6.f;
    room->changed_delay_ms = room->delay_ms + 80;
    const Scenario s = Generate(*room, kScenarioSeconds);
    const size_t change = static_cast<size_t>(room->change_at_s * kRateHz);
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

}  // namespace
}  // namespace aec_quality
