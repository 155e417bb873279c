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
    bool nearend_dominant;
    float low_after, high_after;
  };
  const Case cases[] = {
      // The near end in the error must not read as echo left over: the estimates stay.
      {"not converged", false, false, config.erle.max_l, config.erle.max_h},
      // A converged stage that now removes nothing: the estimates fall to the minimum.
      {"converged", true, false, config.erle.min, config.erle.min},
      // ... unless the near end dominates: then nothing the output holds moves them.
      {"converged, near end dominant", true, true, config.erle.max_l, config.erle.max_h},
  };
  const Spectrum render = Filled(kRenderPower), capture = Filled(kCapturePower);
  for (const Case& c : cases) {
    ErleEstimator erle(config);
    for (int i = 0; i < 200; ++i) {
      erle.Update(render, capture, Filled(kCapturePower / 100.f), true, true, false);
    }
    EXPECT_FLOAT_EQ(erle.erle()[kLowBin], config.erle.max_l) << c.name;
    EXPECT_FLOAT_EQ(erle.erle()[kHighBin], config.erle.max_h) << c.name;
    const float fullband_before = erle.fullband_db();
    EXPECT_NEAR(fullband_before, 20.0, 0.1) << c.name;

    for (int i = 0; i < 200; ++i) {
      erle.Update(render, capture, capture, true, c.converged_in_second_phase, c.nearend_dominant);
    }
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
    bool nearend_dominant;
    float low_after;  // from max_l = 4, floor 1
  } cases[] = {
      {true, 1, false, 1.f + 3.f * 0.97f},
      {true, 23, false, 1.f + 3.f * std::pow(0.97f, 23.f)},  // about half the way
      {true, 1000, false, 1.f},
      {false, 1000, false, 4.f},
      // A pause of the far end within the near end's talk: the estimates hold.
      {true, 1000, true, 4.f},
  };
  const Spectrum render = Filled(kRenderPower), capture = Filled(kCapturePower);
  for (const Case& c : cases) {
    EchoCanceller3Config config;
    config.erle.onset_detection = c.onset_detection;
    ErleEstimator erle(config);
    for (int i = 0; i < 200; ++i) {
      erle.Update(render, capture, Filled(kCapturePower / 100.f), true, true, false);
    }
    const float fullband = erle.fullband_db();
    for (int i = 0; i < c.silent_blocks; ++i) {
      erle.Update(Filled(0.f), capture, capture, false, false, c.nearend_dominant);
    }
    EXPECT_NEAR(erle.erle()[kLowBin], c.low_after, 1e-4f) << c.silent_blocks;
    EXPECT_FLOAT_EQ(erle.fullband_db(), fullband) << c.silent_blocks;
  }
}

TEST(ErleEstimatorTest, NothingMovesWithoutRender) {
  EchoCanceller3Config config;
  ErleEstimator erle(config);
  erle.Update(Filled(kRenderPower), Filled(kCapturePower), Filled(1.f), false, true, false);
  EXPECT_FLOAT_EQ(erle.erle()[kLowBin], config.erle.min);
  EXPECT_FLOAT_EQ(erle.fullband_db(), 0.f);
}

}  // namespace
}  // namespace sonalith::aec3
