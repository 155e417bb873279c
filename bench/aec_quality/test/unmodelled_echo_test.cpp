// Drawn rooms with a recorded far end, where the adaptive filter reads converged while it models
// only part of the echo: its own account of what it leaves fell 6-11 dB short of the echo in its
// output as the far end paused, and that echo came through the suppression.
#include <gtest/gtest.h>

#include "backend_runner.h"
#include "echo_reduction.h"
#include "scenario.h"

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
    const auto room = FindScenario(DrawnScenarios(r.drawn_set), r.name);
    ASSERT_TRUE(room.has_value()) << r.name << " is no longer among the drawn rooms";
    const Scenario s = Generate(*room, kScenarioSeconds);
    auto canceller = MakeBackend(r.backend);
    ASSERT_NE(canceller, nullptr);
    const RunOutput run = aec_quality::Run(*canceller, s.far_end, s.mic);
    EXPECT_GT(Erle(s, run.output, 3 * kRateHz, s.mic.size()), r.min_reduction_db)
        << r.name << " " << r.backend;
  }
}

}  // namespace
}  // namespace aec_quality
