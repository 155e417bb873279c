#include "noise_estimator.h"

#include <algorithm>

namespace sonalith::aec3 {
namespace {

// About 3 dB per second at 200 blocks per second.
constexpr float kRise = 1.0035f;
// During the first half second the floor may also rise quickly to the first level heard.
constexpr int kStartupBlocks = 100;
constexpr float kStartupRate = 0.1f;
constexpr float kInitialNoise = 1e9f;
constexpr float kMinNoise = 1e-3f;

}  // namespace

NoiseEstimator::NoiseEstimator() { noise_.fill(kInitialNoise); }

void NoiseEstimator::Update(const Spectrum& power) {
  const bool startup = blocks_ < kStartupBlocks;
  if (startup) ++blocks_;
  if (blocks_ == 1) {
    for (size_t k = 0; k < kFftBins; ++k) noise_[k] = std::max(power[k], kMinNoise);
    return;
  }
  // Branch-free per bin, so that the loops vectorise: both ways are computed, one is kept
  // (plain selects, as std::min and std::max pick between references).
  if (startup) {
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) {
      const float n = noise_[k], p = power[k];
      const float falling = n + 0.5f * (p - n);
      const float rising = n + kStartupRate * (p - n);
      const float kept = p < n ? falling : rising;
      noise_[k] = kept < kMinNoise ? kMinNoise : kept;
    }
    return;
  }
#pragma omp simd
  for (size_t k = 0; k < kFftBins; ++k) {
    const float n = noise_[k], p = power[k];
    const float falling = n + 0.5f * (p - n);
    const float risen = n * kRise;
    const float rising = p < risen ? p : risen;
    const float kept = p < n ? falling : rising;
    noise_[k] = kept < kMinNoise ? kMinNoise : kept;
  }
}

}  // namespace sonalith::aec3
