#include "limiter/peak_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sonalith {
namespace {

const double kHalfCeilingDb = 20.0 * std::log10(0.5);

TEST(PeakLimiter, WorkedExampleMatchesBitForBit) {
  PeakLimiter limiter(kHalfCeilingDb, 50.0);
  std::vector<float> block{0.1f, 0.8f, 0.1f};
  limiter.process(block.data(), block.size(), 48000.0);

  const double ceiling = std::pow(10.0, kHalfCeilingDb / 20.0);
  const double g = ceiling / static_cast<double>(0.8f);
  const double k = std::exp(-1.0 / (48000.0 * (50.0 / 1000.0)));
  EXPECT_EQ(block[0], 0.1f);
  EXPECT_EQ(block[1], static_cast<float>(g * static_cast<double>(0.8f)));
  EXPECT_EQ(block[2], static_cast<float>((g + (1.0 - k) * (1.0 - g)) * static_cast<double>(0.1f)));
  EXPECT_EQ(limiter.release_coef(), k);
}

TEST(PeakLimiter, UnityCeilingPassesInRangeBlockUnchanged) {
  PeakLimiter limiter(0.0, 50.0);
  std::vector<float> block{1.0f, -1.0f, 0.5f, -0.0f, 0.999f};
  const std::vector<float> original = block;
  limiter.process(block.data(), block.size(), 48000.0);
  EXPECT_EQ(block, original);
}

TEST(PeakLimiter, FirstSampleOverCeilingLandsExactlyOnIt) {
  PeakLimiter limiter(0.0, 100.0);
  std::vector<float> block{2.0f, -4.0f};
  limiter.process(block.data(), block.size(), 48000.0);
  EXPECT_EQ(block[0], 1.0f);
  EXPECT_EQ(block[1], -1.0f);  // attack is instant on the negative side too
}

TEST(PeakLimiter, GainCarriesAcrossBlocksAndResetRestoresUnity) {
  PeakLimiter limiter(0.0, 50.0);
  std::vector<float> loud{2.0f};
  limiter.process(loud.data(), loud.size(), 48000.0);
  EXPECT_EQ(limiter.gain(), 0.5);

  std::vector<float> quiet{0.5f};
  limiter.process(quiet.data(), quiet.size(), 48000.0);
  EXPECT_LT(quiet[0], 0.5f);  // still releasing from the previous block

  limiter.reset();
  std::vector<float> after{0.5f};
  limiter.process(after.data(), after.size(), 48000.0);
  EXPECT_EQ(after[0], 0.5f);
}

TEST(PeakLimiter, EmptyBlockStillUpdatesReleaseCoefficient) {
  PeakLimiter limiter(0.0, 10.0);
  limiter.process(nullptr, 0, 44100.0);
  EXPECT_EQ(limiter.release_coef(), std::exp(-1.0 / (44100.0 * (10.0 / 1000.0))));
}

TEST(PeakLimiter, ZeroReleaseJumpsBackToUnity) {
  PeakLimiter limiter(0.0, 0.0);
  std::vector<float> block{2.0f, 0.5f};
  limiter.process(block.data(), block.size(), 48000.0);
  EXPECT_EQ(limiter.release_coef(), 0.0);
  EXPECT_EQ(block[1], 0.5f);
}

TEST(PeakLimiter, NanSampleLeavesGainReleasing) {
  PeakLimiter limiter(0.0, 0.0);
  std::vector<float> block{2.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
  limiter.process(block.data(), block.size(), 48000.0);
  EXPECT_TRUE(std::isnan(block[1]));
  EXPECT_EQ(block[2], 0.25f);
}

TEST(PeakLimiter, NanSampleRateRecomputesEveryCall) {
  PeakLimiter limiter(0.0, 50.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  limiter.process(nullptr, 0, 48000.0);
  limiter.process(nullptr, 0, nan);
  // A NaN coefficient would turn the gain into NaN for good: it releases instantly instead.
  EXPECT_EQ(limiter.release_coef(), 0.0);
  limiter.process(nullptr, 0, 48000.0);
  EXPECT_EQ(limiter.release_coef(), std::exp(-1.0 / (48000.0 * (50.0 / 1000.0))));
}

// Input outside what the limiter's arithmetic is meant for is bounded, so that one bad value
// cannot silence, blow up or bypass the limiter; each row shows what used to go wrong.
TEST(PeakLimiter, InfiniteSampleLeavesOnTheCeilingWithoutSilencingWhatFollows) {
  const float inf = std::numeric_limits<float>::infinity();
  PeakLimiter limiter(kHalfCeilingDb, 1000.0);  // a long release: a gain of 0 would last
  std::vector<float> block{inf, 0.25f, -inf, 0.25f};
  limiter.process(block.data(), block.size(), 48000.0);
  EXPECT_EQ(block[0], 0.5f);
  EXPECT_EQ(block[1], 0.25f);
  EXPECT_EQ(block[2], -0.5f);
  EXPECT_EQ(block[3], 0.25f);
  EXPECT_EQ(limiter.gain(), 1.0);
}

TEST(PeakLimiter, NegativeReleaseCountsAsZero) {
  PeakLimiter limiter(0.0, -5.0);
  std::vector<float> block(4800, 0.5f);
  block[0] = 2.0f;
  limiter.process(block.data(), block.size(), 48000.0);
  EXPECT_EQ(limiter.release_coef(), 0.0);
  EXPECT_EQ(block[0], 1.0f);
  EXPECT_EQ(block.back(), 0.5f);  // diverged to infinity before
  EXPECT_EQ(limiter.gain(), 1.0);
}

TEST(PeakLimiter, NonFiniteCeilingsTakeTheNearestSensibleValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<float> input{0.5f, 0.0f, 0.5f, -0.3f, 2.0f};
  struct Case {
    double ceiling_db;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {-inf, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},  // silence: no sample leaks through a release
      {inf, input},                              // no finite sample reaches it
      {nan, {0.5f, 0.0f, 0.5f, -0.3f, 1.0f}},   // full scale
  };
  for (const Case& c : cases) {
    PeakLimiter limiter(c.ceiling_db, 50.0);
    std::vector<float> block = input;
    limiter.process(block.data(), block.size(), 48000.0);
    EXPECT_EQ(block, c.expected) << "ceilingDb " << c.ceiling_db;
  }
}

}  // namespace
}  // namespace sonalith
