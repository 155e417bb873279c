#include "erle_estimator.h"

#include <gtest/gtest.h>

#include <cmath>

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

// Silence at the far end confirms nothing: with onset detection the per-bin estimates relax
// towards the floor, 3% of the way per block, until blocks the filter cancels earn them back.
TEST(ErleEstimatorTest, SilentRenderRelaxesTheEstimatesTowardsTheFloor) {
  struct Case {
    bool onset_detection;
    int silent_blocks;
    float low_after;  // from max_l = 4, floor 1
  } cases[] = {
      {true, 1, 1.f + 3.f * 0.97f},
      {true, 23, 1.f + 3.f * std::pow(0.97f, 23.f)},  // about half the way
      {true, 1000, 1.f},
      {false, 1000, 4.f},
  };
  const Spectrum render = Filled(kRenderPower), capture = Filled(kCapturePower);
  for (const Case& c : cases) {
    EchoCanceller3Config config;
    config.erle.onset_detection = c.onset_detection;
    ErleEstimator erle(config);
    for (int i = 0; i < 200; ++i) {
      erle.Update(render, capture, Filled(kCapturePower / 100.f), true, true);
    }
    const float fullband = erle.fullband_db();
    for (int i = 0; i < c.silent_blocks; ++i) {
      erle.Update(Filled(0.f), capture, capture, false, false);
    }
    EXPECT_NEAR(erle.erle()[kLowBin], c.low_after, 1e-4f) << c.silent_blocks;
    EXPECT_FLOAT_EQ(erle.fullband_db(), fullband) << c.silent_blocks;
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
