// Drawn long rooms with a recorded far end and a near-end talker about as loud as the echo. The
// detector calls such a talker in bursts; between them, for the dozen blocks it counts towards
// the next call, a talker weighed as echo lost 20-30 dB.
#include <gtest/gtest.h>

#include <vector>

#include "drawn_room.h"
#include "echo_reduction.h"
#include "near_end_quality.h"

namespace aec_quality {
namespace {

TEST(TalkerBetweenCallsTest, KeepsTheTalkerBetweenTheDetectorsCalls) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  struct Room {
    int drawn_set;
    const char* name;
    const char* backend;
    // The near end's level in the output: weighed as echo between calls, these rooms kept
    // -8.0, -3.0 and -2.5 dB.
    double min_level_db;
  } rooms[] = {
      {1, "draw1_7_rt057_d115_dtalk", "standalone", -6.5},
      {7, "draw7_0_rt057_d199_dtalk", "standalone", -2.4},
      {1, "draw1_4_rt047_d310_dtalk", "reference-default", -1.9},
  };
  for (const Room& r : rooms) {
    const auto played = RunDrawnRoom(r.drawn_set, r.name, r.backend);
    ASSERT_TRUE(played.has_value()) << r.name << " is no longer among the drawn rooms";
    const Scenario& s = played->scenario;
    const std::vector<float>& out = played->run.output;
    EXPECT_GT(NearEnd(s, NearEndAsPassed(s, r.backend), out).level_change_db, r.min_level_db)
        << r.name << " " << r.backend;
    // ... and the echo is suppressed as before.
    EXPECT_GT(Erle(s, out, 3 * kRateHz, s.mic.size()), 25.0) << r.name << " " << r.backend;
  }
}

}  // namespace
}  // namespace aec_quality
