#include "noise_suppressor.h"

#include <algorithm>
#include <cmath>

namespace sonalith::apm {
namespace {

// The minimum of a smoothed noise power lies well below its mean; over-subtraction makes up
// for that and keeps musical noise down. The gain smoothing keeps bins from flickering.
constexpr float kOverSubtraction = 6.f;
constexpr float kPowerSmoothing = 0.3f;
constexpr float kGainSmoothing = 0.5f;

}  // namespace

NoiseSuppressor::NoiseSuppressor() {
  gain_.fill(1.f);
  SetLevel(1);
}

void NoiseSuppressor::SetLevel(int level) {
  min_gain_ = std::pow(10.f, -kMaxSuppressionDb[std::clamp(level, 0, 3)] / 20.f);
}

void NoiseSuppressor::Process(std::span<float> frame) {
  using aec3::kBlockSize;
  using aec3::kFftBins;
  for (size_t b = 0; b + kBlockSize <= frame.size(); b += kBlockSize) {
    float* block = frame.data() + b;
    synthesis_.Analyze(block, fft_, spectrum_);
    for (size_t k = 0; k < kFftBins; ++k) {
      power_[k] += kPowerSmoothing * (std::norm(spectrum_[k]) - power_[k]);
    }
    noise_.Update(power_);
    const aec3::Spectrum& noise = noise_.noise();
    for (size_t k = 0; k < kFftBins; ++k) {
      float g = 1.f - kOverSubtraction * noise[k] / (power_[k] + 1e-12f);
      g = std::max(g, min_gain_);
      gain_[k] += kGainSmoothing * (g - gain_[k]);
      spectrum_[k] *= gain_[k];
    }
    synthesis_.Synthesize(spectrum_, fft_, block);
  }
}

}  // namespace sonalith::apm
