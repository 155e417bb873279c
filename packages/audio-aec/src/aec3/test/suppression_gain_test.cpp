#include "suppression_gain.h"

#include <gtest/gtest.h>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::Filled;

// 3 kHz: above the low band, whose gain may fall only step by step.
constexpr size_t kBin = 30;
constexpr float kNearend = 1e8f;
constexpr float kNoise = 1e3f;

// An echo peak closes every bin; then the near end talks clearly above the residual echo.
// Blocks until the bin's gain is back to unity tell how much of the next syllable is lost.
int BlocksToReopen(bool nearend_state, float residual_after_peak) {
  EchoCanceller3Config config;
  SuppressionGain suppression(config);
  Spectrum gain;
  suppression.Compute(Filled(kNearend), Filled(100.f * kNearend), Filled(kNoise), false, gain);
  EXPECT_FLOAT_EQ(gain[kBin], 0.f);
  for (int block = 1; block <= 40; ++block) {
    suppression.Compute(Filled(kNearend), Filled(residual_after_peak), Filled(kNoise),
                        nearend_state, gain);
    if (gain[kBin] >= 1.f) return block;
  }
  return 1000;
}

TEST(SuppressionGainTest, ClearNearEndReopensWithinTwentyFiveMilliseconds) {
  // Residual echo 30 dB under the near end, which dominates: back to unity within 5 blocks.
  EXPECT_LE(BlocksToReopen(true, kNearend / 1000.f), 5);
}

TEST(SuppressionGainTest, WithoutAClearNearEndTheGainRisesOnlyAtTheConfiguredRate) {
  // Not in the near-end state: the configured floor and rise factor set the pace.
  EXPECT_GE(BlocksToReopen(false, kNearend / 1000.f), 15);
  // In the near-end state and under the near-end tuning's transparent ratio, but too close to
  // the near end to trust.
  EXPECT_GE(BlocksToReopen(true, kNearend / 20.f), 15);
}

}  // namespace
}  // namespace sonalith::aec3
