#include "transient/transient_settings.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sonalith {
namespace {

TEST(TransientSettings, SamplesForMsRoundsHalvesAwayFromZero) {
  struct Case { double ms; double fs; std::uint64_t samples; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {3.0, 48000.0, 144}, {0.1, 48000.0, 5}, {1.25, 48000.0, 60}, {0.5, 44100.0, 22},
      {0.5, 1000.0, 1},    {0.5, 3000.0, 2},  {3.0, 166.0, 0},     {3.0, 167.0, 1},
      {3.0, 0.0, 0},       {3.0, -48000.0, 0}, {3.0, nan, 0},
      {3.0, 1e300, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samples_for_ms(c.ms, c.fs), c.samples) << c.ms << " ms at " << c.fs;
  }
}

TEST(TransientSettings, CountsAt48kHz) {
  const TransientSettings s = derive_transient_settings(2, 48000.0);
  EXPECT_EQ(s.lookahead, 144u);
  EXPECT_EQ(s.window_a_start, 5u);
  EXPECT_EQ(s.window_a_end, 60u);
  EXPECT_EQ(s.window_b_end, 120u);
  EXPECT_EQ(s.decay_check, 288u);
  EXPECT_EQ(s.end_min, 384u);
  EXPECT_EQ(s.end_max, 1920u);
  EXPECT_EQ(s.speech_hold, 7200u);
  EXPECT_EQ(s.warmup, 2400u);
  EXPECT_EQ(s.fade_step, 1.0 / 240.0);
  EXPECT_EQ(s.speech_ratio, 15.848931924611133);
  EXPECT_EQ(s.decay_ratio, 0.1);
  EXPECT_EQ(s.energy_ratio, 1.0);
}

TEST(TransientSettings, CountsAt44100Hz) {
  const TransientSettings s = derive_transient_settings(1, 44100.0);
  EXPECT_EQ(s.lookahead, 132u);
  EXPECT_EQ(s.window_a_start, 4u);
  EXPECT_EQ(s.window_a_end, 55u);
  EXPECT_EQ(s.window_b_end, 110u);
  EXPECT_EQ(s.decay_check, 265u);
  EXPECT_EQ(s.warmup, 2205u);
}

TEST(TransientSettings, ModeLevels) {
  struct Case { std::uint8_t mode; double trigger_ratio; double floor_ratio; double duck_gain; };
  const std::vector<Case> cases{
      {1, 1000.0, std::pow(10.0, 2.4), 0.25118864315095796},
      {2, std::pow(10.0, 2.4), std::pow(10.0, 1.8), 0.1},
      {3, std::pow(10.0, 1.8), std::pow(10.0, 1.2), 0.031622776601683791},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const TransientSettings s = derive_transient_settings(c.mode, 48000.0);
    EXPECT_DOUBLE_EQ(s.trigger_ratio, c.trigger_ratio);
    EXPECT_DOUBLE_EQ(s.floor_ratio, c.floor_ratio);
    EXPECT_DOUBLE_EQ(s.duck_gain, c.duck_gain);
    EXPECT_DOUBLE_EQ(s.attack_step, (1.0 - c.duck_gain) / 24.0);
  }
}

TEST(TransientSettings, FilterAndEnvelopeCoefficientsAt48kHz) {
  const TransientSettings s = derive_transient_settings(2, 48000.0);
  const double dt = 1.0 / 48000.0;
  EXPECT_DOUBLE_EQ(s.hp_coef, 7.957747154594768e-5 / (7.957747154594768e-5 + dt));
  EXPECT_DOUBLE_EQ(s.lp_coef, dt / (dt + 0.00015915494309189535));
  EXPECT_DOUBLE_EQ(s.avg_coef, 1.0 - std::exp(-1.0 / 960.0));
  EXPECT_DOUBLE_EQ(s.env_coef, 1.0 - std::exp(-1.0 / 1440.0));
  EXPECT_DOUBLE_EQ(s.peak_decay, std::exp(-2.0 / 144.0));
  EXPECT_DOUBLE_EQ(s.floor_rise, std::pow(10.0, 0.3 / 48000.0));
  EXPECT_DOUBLE_EQ(s.release_slow, std::exp(-1.0 / 1200.0));
  EXPECT_DOUBLE_EQ(s.release_fast, std::exp(-1.0 / 240.0));
}

TEST(TransientSettings, NoLookaheadOutsideTheUsableSampleRates) {
  for (double fs : {0.0, 100.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 2e6, 1e300}) {
    EXPECT_EQ(derive_transient_settings(2, fs).lookahead, 0u) << fs;
  }
}

}  // namespace
}  // namespace sonalith
