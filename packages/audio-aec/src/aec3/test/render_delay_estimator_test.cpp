#include "render_delay_estimator.h"

#include <gtest/gtest.h>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

TEST(RenderDelayEstimatorTest, FindsKnownDelays) {
  // Delays in samples across the whole range, including ones between decimated samples.
  for (size_t delay : {0u, 1000u, 4807u, 14400u, 23000u}) {
    auto render = testing::WhiteNoise(3 * kSampleRateHz, 3000.f, 3);
    auto capture = testing::Echo(render, {0.7f}, delay);
    RenderDelayEstimator estimator{EchoCanceller3Config()};
    for (size_t i = 0; i + kBlockSize <= render.size(); i += kBlockSize) {
      estimator.Update(render.data() + i, capture.data() + i, true);
    }
    ASSERT_TRUE(estimator.delay_samples().has_value()) << delay;
    // 2 ms is the accuracy the alignment needs; the estimate does far better.
    EXPECT_NEAR(*estimator.delay_samples(), static_cast<float>(delay), 16.f) << delay;
  }
}

TEST(RenderDelayEstimatorTest, ReportsNothingWithoutEcho) {
  auto render = testing::WhiteNoise(2 * kSampleRateHz, 3000.f, 3);
  auto capture = testing::WhiteNoise(2 * kSampleRateHz, 3000.f, 99);
  RenderDelayEstimator estimator{EchoCanceller3Config()};
  for (size_t i = 0; i + kBlockSize <= render.size(); i += kBlockSize) {
    estimator.Update(render.data() + i, capture.data() + i, true);
  }
  EXPECT_FALSE(estimator.delay_samples().has_value());
}

}  // namespace
}  // namespace sonalith::aec3
