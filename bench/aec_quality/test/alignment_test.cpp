// In long rooms with a recorded talker at the far end, the adaptive filter's first partitions
// often hold less of the echo than a later one. Read as the echo's start, that walked the
// alignment late, past a start the filter then no longer saw and could not come back to.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "backend_runner.h"
#include "scenario.h"

namespace aec_quality {
namespace {

// As long as the quality tool runs each room.
constexpr float kSeconds = 12.f;

TEST(AlignmentTest, DoesNotWalkLateOfARecordedTalkersEcho) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  const std::string long_rooms[] = {"rec_rt050_d320", "rec_rt055_d260", "rec_rt052_d100"};
  size_t measured = 0;
  for (const ScenarioSettings& room : StandardScenarios()) {
    if (std::find(std::begin(long_rooms), std::end(long_rooms), room.name) ==
        std::end(long_rooms)) {
      continue;
    }
    ++measured;
    const Scenario s = Generate(room, kSeconds);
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
      EXPECT_LE(latest, 10) << room.name << ", " << backend;
    }
  }
  EXPECT_EQ(measured, std::size(long_rooms));
}

}  // namespace
}  // namespace aec_quality
