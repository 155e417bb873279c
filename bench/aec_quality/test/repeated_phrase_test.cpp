// A recorded far end that stays alike over a few hundred milliseconds lets the delay search's
// neighbouring lag ranges explain the echo almost equally; a first estimate taken then can lock
// on a repeat, far from the echo, and keep it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backend_runner.h"
#include "scenario.h"

namespace aec_quality {
namespace {

TEST(RepeatedPhraseTest, DoesNotLockTheDelayOnARepeat) {
  if (!RecordedSpeechAvailable()) GTEST_SKIP() << "the speech recordings are not installed";
  // In this drawn room three lag ranges explained 90 % of the capture a quarter second in, and
  // the estimate locked 85 ms late of the echo for good.
  const std::string name = "draw7_6_rt059_d172";
  const auto room = FindScenario(DrawnScenarios(7), name);
  ASSERT_TRUE(room.has_value()) << name << " is no longer among the drawn rooms";
  const Scenario s = Generate(*room, kScenarioSeconds);
  for (const std::string backend : {"standalone", "reference"}) {
    auto canceller = MakeBackend(backend);
    ASSERT_NE(canceller, nullptr);
    const RunOutput run = aec_quality::Run(*canceller, s.far_end, s.mic);
    ASSERT_FALSE(run.delay_ms_per_frame.empty());
    // The onset read in a room this long may sit 10 ms into the echo, and the alignment may
    // stand one block later.
    EXPECT_LE(std::abs(run.delay_ms_per_frame.back() - s.delay_ms_at_end), 15) << backend;
  }
}

}  // namespace
}  // namespace aec_quality
