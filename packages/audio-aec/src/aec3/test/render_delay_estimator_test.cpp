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
      estimator.Update(render.data() + i, capture.data() + i, true, false);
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
    estimator.Update(render.data() + i, capture.data() + i, true, false);
  }
  EXPECT_FALSE(estimator.delay_samples().has_value());
}

// A loud near end can let a filter at another lag explain part of the capture for a while. The
// detector's word holds a locked estimate; once the near end is gone, a moved path is followed.
TEST(RenderDelayEstimatorTest, HoldsALockedEstimateWhileTheNearEndDominates) {
  constexpr size_t kLocked = 4800, kOther = 14400;
  auto render = testing::WhiteNoise(6 * kSampleRateHz, 3000.f, 3);
  auto first = testing::Echo(render, {0.7f}, kLocked);
  auto moved = testing::Echo(render, {0.7f}, kOther);
  RenderDelayEstimator estimator{EchoCanceller3Config()};
  auto run = [&](const std::vector<float>& capture, size_t from, size_t to, bool nearend) {
    for (size_t i = from; i + kBlockSize <= to; i += kBlockSize) {
      estimator.Update(render.data() + i, capture.data() + i, true, nearend);
    }
  };
  run(first, 0, 2 * kSampleRateHz, false);
  ASSERT_TRUE(estimator.delay_samples().has_value());
  EXPECT_NEAR(*estimator.delay_samples(), static_cast<float>(kLocked), 16.f);

  run(moved, 2 * kSampleRateHz, 4 * kSampleRateHz, true);
  EXPECT_NEAR(*estimator.delay_samples(), static_cast<float>(kLocked), 16.f);
  EXPECT_FALSE(estimator.path_in_doubt());

  run(moved, 4 * kSampleRateHz, 6 * kSampleRateHz, false);
  EXPECT_NEAR(*estimator.delay_samples(), static_cast<float>(kOther), 16.f);
}

}  // namespace
}  // namespace sonalith::aec3
