// In long rooms with a recorded talker at the far end, the adaptive filter's first partitions
// often hold less of the echo than a later one. Read as the echo's start, that walked the
// alignment late, past a start the filter then no longer saw and could not come back to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "backend_runner.h"
#include "scenario.h"

namespace aec_quality {
namespace {

TEST(AlignmentTest, DoesNotWalkLateOfARecordedTalkersEcho) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  const auto rooms = StandardScenarios();
  for (const std::string name : {"rec_rt050_d320", "rec_rt055_d260", "rec_rt052_d100"}) {
    const auto room = FindScenario(rooms, name);
    ASSERT_TRUE(room.has_value()) << name << " is no longer among the tool's rooms";
    const Scenario s = Generate(*room, kScenarioSeconds);
    for (const std::string backend : {"standalone", "reference"}) {
      auto canceller = MakeBackend(backend);
      ASSERT_NE(canceller, nullptr);
      const RunOutput run = aec_quality::Run(*canceller, s.far_end, s.mic);
      // From the fourth second on, at most 10 ms late: the filter's lead (2 ms), the one block
      // (5 ms) its response may move it by, and the delay estimate's own error.
      int latest = -1000;
      for (size_t f = 300; f < run.delay_ms_per_frame.size(); ++f) {
        latest = std::max(latest, run.delay_ms_per_frame[f] - s.delay_ms_at_end);
      }
      EXPECT_LE(latest, 10) << name << ", " << backend;
    }
  }
}

}  // namespace
}  // namespace aec_quality
