#include "noise_suppressor.h"

#include <algorithm>
#include <cmath>

namespace sonalith::apm {
namespace {

// The minimum of a smoothed noise power lies below its mean; the floor is raised towards the
// mean by a factor per level: the gentle levels lean towards keeping speech, the strong ones
// towards removing noise.
constexpr float kNoiseBias[4] = {1.2f, 1.4f, 2.f, 2.6f};
constexpr float kPowerSmoothing = 0.3f;
// Decision-directed estimate of each bin's speech-to-noise ratio: mostly the speech the last
// block kept, a little the excess of this block's power over the noise. It follows speech
// onsets within a block or two and does not flicker on noise, which keeps musical noise down.
constexpr float kDecisionDirected = 0.96f;
// A bin this far above the (biased) noise floor almost surely holds speech, which the decision-
// directed estimate, lagging at the start of a syllable, would still attenuate. The gentle
// levels soften their Wiener gain there (raised to this power, below one), which keeps speech
// at low SNR; noise alone rarely rises so high, so the noise removed hardly changes.
constexpr float kSpeechLikelyRatio = 8.f;
constexpr float kSpeechGainExponent[4] = {0.4f, 0.4f, 1.f, 1.f};

}  // namespace

NoiseSuppressor::NoiseSuppressor() {
  gain_.fill(1.f);
  SetLevel(1);
}

void NoiseSuppressor::SetLevel(int level) {
  level = std::clamp(level, 0, 3);
  min_gain_ = std::pow(10.f, -kMaxSuppressionDb[level] / 20.f);
  noise_bias_ = kNoiseBias[level];
  speech_gain_exponent_ = kSpeechGainExponent[level];
}

void NoiseSuppressor::Process(std::span<float> frame) {
  using aec3::kBlockSize;
  using aec3::kFftBins;
  for (size_t b = 0; b + kBlockSize <= frame.size(); b += kBlockSize) {
    float* block = frame.data() + b;
    synthesis_.Analyze(block, fft_, spectrum_);
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) {
      bin_power_[k] = std::norm(spectrum_[k]);
      power_[k] += kPowerSmoothing * (bin_power_[k] - power_[k]);
    }
    noise_.Update(power_);
    const aec3::Spectrum& noise = noise_.noise();
    // Three passes, so that the two busy ones vectorise: the Wiener gains, the softening of
    // the few bins that likely hold speech (a power function, per bin), then the application.
    // Plain selects rather than std::max, which picks between references.
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) {
      const float n = noise_bias_ * noise[k] + 1e-12f;
      const float p = bin_power_[k];
      const float above = p / n - 1.f;
      const float excess = above < 0.f ? 0.f : above;
      const float ratio =
          kDecisionDirected * kept_[k] / n + (1.f - kDecisionDirected) * excess;
      gain_[k] = ratio / (1.f + ratio);
    }
    if (speech_gain_exponent_ < 1.f) {
      for (size_t k = 0; k < kFftBins; ++k) {
        const float n = noise_bias_ * noise[k] + 1e-12f;
        if (bin_power_[k] > kSpeechLikelyRatio * n) {
          gain_[k] = std::pow(gain_[k], speech_gain_exponent_);
        }
      }
    }
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) {
      const float wiener = gain_[k];
      const float g = wiener < min_gain_ ? min_gain_ : wiener;
      gain_[k] = g;
      kept_[k] = g * g * bin_power_[k];
      spectrum_[k] *= g;
    }
    synthesis_.Synthesize(spectrum_, fft_, block);
  }
}

}  // namespace sonalith::apm
