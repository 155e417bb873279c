// Drawn rooms with a recorded far end, where the adaptive filter reads converged while it models
// only part of the echo: its own account of what it leaves fell 6-11 dB short of the echo in its
// output as the far end paused, and that echo came through the suppression.
#include <gtest/gtest.h>

#include "drawn_room.h"
#include "echo_reduction.h"

namespace aec_quality {
namespace {

TEST(UnmodelledEchoTest, SuppressesTheEchoAUsableFilterDoesNotModel) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  struct Room {
    int drawn_set;
    const char* name;
    const char* backend;
    double min_reduction_db;
  } rooms[] = {
      {2, "draw2_4_rt049_d196", "standalone", 30.0},
      {1, "draw1_1_rt056_d093", "reference-default", 40.0},
  };
  for (const Room& r : rooms) {
    const auto played = RunDrawnRoom(r.drawn_set, r.name, r.backend);
    ASSERT_TRUE(played.has_value()) << r.name << " is no longer among the drawn rooms";
    const Scenario& s = played->scenario;
    EXPECT_GT(Erle(s, played->run.output, 3 * kRateHz, s.mic.size()), r.min_reduction_db)
        << r.name << " " << r.backend;
  }
}

// A near-end detector's call holds for a while after its talker stops. Through the talk the
// filter adapted to the talker and models little of the echo after it, while its account of what
// it leaves is still scaled by the ERLE learned before: in this room the half second after the
// talk kept 14.9 dB of echo reduction, against 27 over the whole room.
TEST(UnmodelledEchoTest, SuppressesTheEchoAfterATalkerStops) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  const auto played = RunDrawnRoom(4, "draw4_9_rt059_d072_dtalk", "standalone");
  ASSERT_TRUE(played.has_value()) << "the room is no longer among the drawn ones";
  const Scenario& s = played->scenario;
  ASSERT_EQ(s.details.double_talk_to_s, 9.f);
  EXPECT_GT(Erle(s, played->run.output, 9 * kRateHz, 9 * kRateHz + kRateHz / 2), 18.5);
  EXPECT_GT(Erle(s, played->run.output, 3 * kRateHz, s.mic.size()), 30.0);
}

}  // namespace
}  // namespace aec_quality
