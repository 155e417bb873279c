#include "residual_echo_estimator.h"

#include <gtest/gtest.h>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::Filled;

constexpr size_t kBin = 20;
constexpr float kRender = 1e9f;

// Before the linear filter is trusted, the estimate must cover an echo from the block it
// starts with: the render that has just reached the aligned position, not the one leaving the
// filter's span (still silent at an onset).
TEST(ResidualEchoEstimatorTest, UntrustedFilterCoversAnEchoOnsetFromItsFirstBlock) {
  EchoCanceller3Config config;
  ResidualEchoEstimator estimator(config);
  const Spectrum zero = Filled(0.f), erle = Filled(1.f);
  Spectrum residual;
  estimator.Estimate(false, zero, erle, Filled(kRender), zero, zero, false, zero, residual);
  EXPECT_GE(residual[kBin], kRender * config.ep_strength.default_gain);
  // After the render stops, the estimate decays with the room rather than vanishing at once.
  estimator.Estimate(false, zero, erle, zero, zero, zero, false, zero, residual);
  EXPECT_GT(residual[kBin], 0.5f * kRender * config.ep_strength.default_gain);
  EXPECT_LT(residual[kBin], kRender * config.ep_strength.default_gain);
}

}  // namespace
}  // namespace sonalith::aec3
