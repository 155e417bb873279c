#include "comfort_noise_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalith::aec3 {

ComfortNoiseGenerator::ComfortNoiseGenerator(float noise_floor_dbfs)
    // The floor is a per-sample level in the 16-bit scale; our bins carry kBlockSize samples.
    : floor_power_(std::pow(10.f, noise_floor_dbfs / 10.f) * kSampleScale * kSampleScale *
                   static_cast<float>(kBlockSize)) {
  for (size_t i = 0; i < kPhases; ++i) {
    float a = 2.f * std::numbers::pi_v<float> * static_cast<float>(i) / kPhases;
    phases_[i] = {std::cos(a), std::sin(a)};
  }
}

void ComfortNoiseGenerator::Add(const Spectrum& noise, const Spectrum& gain, FftData& spectrum) {
  // The DC and Nyquist bins stay as they are: a real signal has no phase there.
  for (size_t k = 1; k + 1 < kFftBins; ++k) {
    float fill = 1.f - gain[k] * gain[k];
    if (fill <= 0.f) continue;
    seed_ = seed_ * 1664525u + 1013904223u;
    float magnitude = std::sqrt(std::max(noise[k], floor_power_) * fill);
    spectrum[k] += magnitude * phases_[seed_ >> 22];
  }
}

}  // namespace sonalith::aec3
