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
  const Spectrum zero = Filled(0.f), erle = Filled(1.f), ceiling = Filled(4.f);
  Spectrum residual;
  estimator.Estimate(false, zero, erle, ceiling, Filled(kRender), zero, zero, false, zero,
                     residual);
  EXPECT_GE(residual[kBin], kRender * config.ep_strength.default_gain);
  // After the render stops, the estimate decays with the room rather than vanishing at once.
  estimator.Estimate(false, zero, erle, ceiling, zero, zero, zero, false, zero, residual);
  EXPECT_GT(residual[kBin], 0.5f * kRender * config.ep_strength.default_gain);
  EXPECT_LT(residual[kBin], kRender * config.ep_strength.default_gain);
}

// Once the echo path's gain has been learned on blocks the filter explains, the untrusted
// estimate weighs the render by that gain with 3 dB to spare, never by more than the configured
// gain; a bin the render never excited, or a path in doubt, keeps the configured gain.
TEST(ResidualEchoEstimatorTest, UntrustedFilterWeighsTheRenderByTheLearnedPathGain) {
  EchoCanceller3Config config;
  ResidualEchoEstimator estimator(config);
  const Spectrum zero = Filled(0.f), erle = Filled(1.f), ceiling = Filled(4.f);
  Spectrum learning_render = Filled(kRender);
  learning_render[kBin + 1] = 0.f;
  Spectrum capture = Filled(0.1f * kRender);  // the room returns the render 10 dB down
  capture[kBin + 2] = 10.f * kRender;           // and a louder path than configured in one bin
  Spectrum residual;
  const auto untrusted = [&](const Spectrum& render) {
    estimator.Estimate(false, zero, erle, ceiling, render, zero, zero, false, zero, residual);
  };
  untrusted(Filled(kRender));
  EXPECT_FLOAT_EQ(residual[kBin], kRender * config.ep_strength.default_gain);
  for (int block = 0; block < 1000; ++block) {
    untrusted(learning_render);
    estimator.LearnEchoPathGain(capture);
  }
  untrusted(Filled(kRender));
  EXPECT_NEAR(residual[kBin], 0.2f * kRender, 1e-3f * kRender);
  EXPECT_FLOAT_EQ(residual[kBin + 1], kRender * config.ep_strength.default_gain);
  EXPECT_FLOAT_EQ(residual[kBin + 2], kRender * config.ep_strength.default_gain);

  estimator.DoubtEchoPathGain();
  untrusted(Filled(kRender));
  EXPECT_FLOAT_EQ(residual[kBin], kRender * config.ep_strength.default_gain);
  estimator.LearnEchoPathGain(capture);
  untrusted(Filled(kRender));
  EXPECT_NEAR(residual[kBin], 0.2f * kRender, 1e-3f * kRender);
}

// A filter that models half of the echo removes 3 dB: its ERLE (capture over error) reads 2, and
// what it leaves is as strong as its own estimate, not half of it.
TEST(ResidualEchoEstimatorTest, HalfModelledEchoLeavesAsMuchAsItsEstimate) {
  EchoCanceller3Config config;
  ResidualEchoEstimator estimator(config);
  const float estimate = 1e8f, left = 1e8f;  // uncorrelated: the capture holds both
  const float erle = (estimate + left) / left;
  Spectrum residual;
  estimator.Estimate(true, Filled(estimate), Filled(erle), Filled(config.erle.max_l), Filled(0.f),
                     Filled(0.f), Filled(0.f), false, Filled(estimate + left), residual);
  EXPECT_NEAR(residual[kBin], left, 0.1f * left);
}

// The echo left per unit of estimate: unbiased where the ERLE is measured, the configured division
// where it sits at its ceiling, no step in between, and bounded where the filter models nothing.
TEST(ResidualEchoEstimatorTest, ResidualPerEchoFollowsTheMeasuredErle) {
  struct Case {
    float erle, ceiling, expected;
  } cases[] = {
      {4.f, 4.f, 0.25f},                             // at the ceiling: 1 / erle
      {6.f, 4.f, 1.f / 6.f},                         // above it (a configuration change)
      {2.f, 4.f, 1.f - 1.f / 3.f + 0.25f},           // measured: about 1 / (erle - 1)
      {1.f, 4.f, 10.f - 1.f / 3.f + 0.25f},          // nothing modelled: at most ten times
      {1.05f, 1.05f, 1.f / 1.05f},                   // a ceiling too low to measure under
      {1.2f, 1.5f, 5.f - 2.f + 1.f / 1.5f},          // the high band's default ceiling
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ResidualEchoEstimator::ResidualPerEcho(c.erle, c.ceiling), c.expected,
                1e-5f * c.expected)
        << "erle " << c.erle << " ceiling " << c.ceiling;
  }
  // Continuous at the ceiling, and falling as the ERLE rises.
  EXPECT_NEAR(ResidualEchoEstimator::ResidualPerEcho(3.9999f, 4.f), 0.25f, 1e-4f);
  float previous = ResidualEchoEstimator::ResidualPerEcho(1.f, 4.f);
  for (float erle = 1.05f; erle <= 4.5f; erle += 0.05f) {
    const float now = ResidualEchoEstimator::ResidualPerEcho(erle, 4.f);
    EXPECT_LE(now, previous) << "erle " << erle;
    previous = now;
  }
}

// The tail follows the filter's decay reading between the configured decay and the longest
// modelled, and once the room has shown its own decay after the far end stopped, rings at most
// half as long again as that (its decay per block to the power 2/3).
TEST(ResidualEchoEstimatorTest, TailDecayIsTheFilterReadingBoundedByTheRoomsOwnDecay) {
  EchoCanceller3Config config;
  const float configured = ResidualEchoEstimator(config).tail_decay();
  struct Case {
    const char* name;
    float filter;
    float room;  // negative: none read
    float tail;
  };
  const Case cases[] = {
      {"no room reading", 0.9f, -1.f, 0.9f},
      {"filter reads long", 0.96f, 0.857375f, 0.9025f},
      {"filter within the bound", 0.85f, 0.857375f, 0.85f},
      {"bound under the configured decay", 0.96f, 0.5f, configured},
      {"longer than the longest modelled", 0.99f, -1.f, 0.977f},
  };
  for (const Case& c : cases) {
    for (bool room_first : {false, true}) {
      ResidualEchoEstimator estimator(config);
      if (room_first && c.room > 0.f) estimator.SetRoomDecay(c.room);
      estimator.SetMeasuredDecay(c.filter);
      if (!room_first && c.room > 0.f) estimator.SetRoomDecay(c.room);
      EXPECT_NEAR(estimator.tail_decay(), c.tail, 1e-6f)
          << c.name << (room_first ? ", room first" : "");
    }
  }
}

}  // namespace
}  // namespace sonalith::aec3
