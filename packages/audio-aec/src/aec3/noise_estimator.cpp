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
  for (size_t k = 0; k < kFftBins; ++k) {
    float& n = noise_[k];
    if (startup && blocks_ == 1) {
      n = power[k];
    } else if (power[k] < n) {
      n += 0.5f * (power[k] - n);
    } else {
      n = startup ? n + kStartupRate * (power[k] - n) : std::min(n * kRise, power[k]);
    }
    n = std::max(n, kMinNoise);
  }
}

}  // namespace sonalith::aec3
