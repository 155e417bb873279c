#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "aec3_constants.h"
#include "biquad_cascade.h"
#include "decimator.h"
#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

// The decimator's grouped form must keep following the low-pass it stands for, sample by
// sample, over a long signal: a state map that drifts or rounds badly shows here.
TEST(DecimatorTest, KeepsEveryGroupsFirstOutputOfTheLowPassCascade) {
  BiquadCascade<2> low_pass({BiquadDesign::LowPass(1200.0, kSampleRateHz, 0.54119610),
                             BiquadDesign::LowPass(1200.0, kSampleRateHz, 1.30656296)});
  // Ten seconds of loud noise with a strong tone inside the pass band, in 5 ms blocks.
  const size_t n = 10 * kSampleRateHz;
  std::vector<float> input = testing::WhiteNoise(n, 8000.f, 7);
  for (size_t i = 0; i < n; ++i) {
    input[i] += 20000.f * std::sin(2.f * std::numbers::pi_v<float> * 440.f *
                                   static_cast<float>(i) / kSampleRateHz);
  }
  std::vector<float> filtered(n);
  low_pass.Process(input.data(), filtered.data(), n);

  Decimator decimator;
  std::vector<float> decimated(n / Decimator::kFactor);
  for (size_t b = 0; b < n; b += kBlockSize) {
    decimator.Decimate(input.data() + b, kBlockSize, decimated.data() + b / Decimator::kFactor);
  }
  float largest = 0.f, worst = 0.f;
  for (size_t j = 0; j < decimated.size(); ++j) {
    const float expected = filtered[j * Decimator::kFactor];
    largest = std::max(largest, std::fabs(expected));
    worst = std::max(worst, std::fabs(decimated[j] - expected));
  }
  EXPECT_GT(largest, 10000.f);
  EXPECT_LT(worst / largest, 5e-5f);
}

TEST(DecimatorTest, RejectsToneAboveTheDecimatedBand) {
  // 5 kHz would alias onto 1 kHz after decimation; the low-pass must remove it.
  const size_t n = kSampleRateHz;
  std::vector<float> input(n);
  for (size_t i = 0; i < n; ++i) {
    input[i] = 10000.f * std::sin(2.f * std::numbers::pi_v<float> * 5000.f *
                                  static_cast<float>(i) / kSampleRateHz);
  }
  Decimator decimator;
  std::vector<float> decimated(n / Decimator::kFactor);
  for (size_t b = 0; b < n; b += kBlockSize) {
    decimator.Decimate(input.data() + b, kBlockSize, decimated.data() + b / Decimator::kFactor);
  }
  float peak = 0.f;
  for (size_t j = decimated.size() / 2; j < decimated.size(); ++j) {
    peak = std::max(peak, std::fabs(decimated[j]));
  }
  // A fourth-order low-pass at 1.2 kHz is about 48 dB down two octaves above its cutoff.
  EXPECT_LT(peak, 10000.f * 0.01f);
}

}  // namespace
}  // namespace sonalith::aec3
