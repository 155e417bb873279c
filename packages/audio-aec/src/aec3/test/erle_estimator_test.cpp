#include "erle_estimator.h"

#include <gtest/gtest.h>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::Filled;

constexpr float kRenderPower = 1e9f;  // well above the level that carries an estimate
constexpr float kCapturePower = 1e8f;
constexpr size_t kLowBin = 10;        // 1 kHz, under the low-frequency limit
constexpr size_t kHighBin = 100;      // 10 kHz, under the high-frequency limit

// Drives the estimator first with blocks of a well-cancelled echo (error 20 dB under the
// capture), then with blocks whose error holds as much as the capture, as in double talk.
TEST(ErleEstimatorTest, OnlyBlocksOfAConvergedLinearStageMoveThePerBinEstimates) {
  EchoCanceller3Config config;
  struct Case {
    const char* name;
    bool converged_in_second_phase;
    float low_after, high_after;
  };
  const Case cases[] = {
      // The near end in the error must not read as echo left over: the estimates stay.
      {"not converged", false, config.erle.max_l, config.erle.max_h},
      // A converged stage that now removes nothing: the estimates fall to the minimum.
      {"converged", true, config.erle.min, config.erle.min},
  };
  const Spectrum render = Filled(kRenderPower), capture = Filled(kCapturePower);
  for (const Case& c : cases) {
    ErleEstimator erle(config);
    for (int i = 0; i < 200; ++i) erle.Update(render, capture, Filled(kCapturePower / 100.f), true, true);
    EXPECT_FLOAT_EQ(erle.erle()[kLowBin], config.erle.max_l) << c.name;
    EXPECT_FLOAT_EQ(erle.erle()[kHighBin], config.erle.max_h) << c.name;
    const float fullband_before = erle.fullband_db();
    EXPECT_NEAR(fullband_before, 20.0, 0.1) << c.name;

    for (int i = 0; i < 200; ++i) erle.Update(render, capture, capture, true, c.converged_in_second_phase);
    EXPECT_FLOAT_EQ(erle.erle()[kLowBin], c.low_after) << c.name;
    EXPECT_FLOAT_EQ(erle.erle()[kHighBin], c.high_after) << c.name;
    // The fullband metric follows every block with render.
    EXPECT_NEAR(erle.fullband_db(), 0.0, 0.1) << c.name;
  }
}

TEST(ErleEstimatorTest, NothingMovesWithoutRender) {
  EchoCanceller3Config config;
  ErleEstimator erle(config);
  erle.Update(Filled(kRenderPower), Filled(kCapturePower), Filled(1.f), false, true);
  EXPECT_FLOAT_EQ(erle.erle()[kLowBin], config.erle.min);
  EXPECT_FLOAT_EQ(erle.fullband_db(), 0.f);
}

}  // namespace
}  // namespace sonalith::aec3
