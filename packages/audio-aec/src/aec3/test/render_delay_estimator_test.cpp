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

// A run of the delay search: the capture is one of the signals below over [from, to), with the
// near end called dominant or not.
class DelaySearchRun {
 public:
  explicit DelaySearchRun(const std::vector<float>& render) : render_(render) {}
  void Run(const std::vector<float>& capture, size_t from, size_t to, bool nearend) {
    for (size_t i = from; i + kBlockSize <= to; i += kBlockSize) {
      estimator_.Update(render_.data() + i, capture.data() + i, true, nearend);
      doubted_ = doubted_ || estimator_.path_in_doubt();
    }
  }
  float delay() const { return estimator_.delay_samples().value_or(-1.f); }
  // Whether the search doubted its estimate during any run so far.
  bool doubted() const { return doubted_; }

 private:
  const std::vector<float>& render_;
  RenderDelayEstimator estimator_{EchoCanceller3Config()};
  bool doubted_ = false;
};

constexpr size_t kLocked = 4800, kOther = 14400;
constexpr size_t kTwoSeconds = 2 * kSampleRateHz;

// A loud near end over the echo can let a filter at another lag explain part of the capture for
// a while. The detector's word holds a locked estimate, and a talker, which no lag explains,
// raises no doubt about it.
TEST(RenderDelayEstimatorTest, HoldsALockedEstimateWhileTheNearEndDominates) {
  auto render = testing::WhiteNoise(3 * kTwoSeconds, 3000.f, 3);
  auto echo = testing::Echo(render, {0.7f}, kLocked);
  auto talker = testing::WhiteNoise(3 * kTwoSeconds, 6000.f, 77);
  std::vector<float> double_talk(echo.size());
  for (size_t i = 0; i < echo.size(); ++i) double_talk[i] = echo[i] + talker[i];
  DelaySearchRun search(render);
  search.Run(echo, 0, kTwoSeconds, false);
  EXPECT_NEAR(search.delay(), static_cast<float>(kLocked), 16.f);

  search.Run(double_talk, kTwoSeconds, 2 * kTwoSeconds, true);
  EXPECT_NEAR(search.delay(), static_cast<float>(kLocked), 16.f);
  EXPECT_FALSE(search.doubted());
}

// An echo path that moves reads to the detector as a talker: the new path's echo passes the
// adaptive filter whole and stands above the room's prediction. The search, paused by that call,
// must still doubt its estimate, whose doubt ends the call, and find the echo where it went.
TEST(RenderDelayEstimatorTest, DoubtsAnEstimateWhoseEchoMovedWhileTheNearEndIsCalled) {
  auto render = testing::WhiteNoise(3 * kTwoSeconds, 3000.f, 3);
  auto first = testing::Echo(render, {0.7f}, kLocked);
  auto moved = testing::Echo(render, {0.7f}, kOther);
  DelaySearchRun search(render);
  search.Run(first, 0, kTwoSeconds, false);
  ASSERT_NEAR(search.delay(), static_cast<float>(kLocked), 16.f);

  search.Run(moved, kTwoSeconds, 2 * kTwoSeconds, true);
  EXPECT_TRUE(search.doubted());

  search.Run(moved, 2 * kTwoSeconds, 3 * kTwoSeconds, false);
  // 2 ms is the accuracy the alignment needs.
  EXPECT_NEAR(search.delay(), static_cast<float>(kOther), 2.f * kSampleRateHz / 1000);
}

}  // namespace
}  // namespace sonalith::aec3
