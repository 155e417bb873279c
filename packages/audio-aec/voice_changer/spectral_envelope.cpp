#include "spectral_envelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalith::voice {
namespace {

// Quefrencies kept, as a fraction of the frame: 2880 / 18 = 160 samples, so harmonics of
// fundamentals up to 300 Hz at 48 kHz are smoothed away while formants keep their place
// (a coarser cut blurs a low first formant into its mirror image below 0 Hz).
constexpr size_t kLifterDivisor = 18;
// Bins far below the loudest one are floored so silence between harmonics cannot drag the
// envelope towards minus infinity.
constexpr float kPowerFloorRatio = 1e-12f;
constexpr float kAbsolutePowerFloor = 1e-30f;
// Smoothing passes that lift the envelope onto the harmonic peaks.
constexpr size_t kEnvelopePasses = 8;

}  // namespace

SpectralEnvelope::SpectralEnvelope(size_t fft_size)
    : fft_(fft_size),
      log_magnitude_(fft_.bins()),
      log_spectrum_(fft_.bins()),
      cepstrum_(fft_size),
      lifter_(fft_size, 0.0f) {
  // Flat up to half the cut-off, then a raised-cosine taper: a hard cut would ring and put
  // false peaks into the envelope.
  const size_t cutoff = std::max<size_t>(fft_size / kLifterDivisor, 2);
  const size_t flat = cutoff / 2;
  const float scale = 1.0f / static_cast<float>(fft_size);  // undoes the inverse FFT's gain
  for (size_t q = 0; q < cutoff && q <= fft_size / 2; ++q) {
    float weight = 1.0f;
    if (q > flat) {
      const float x = static_cast<float>(q - flat) / static_cast<float>(cutoff - flat);
      weight = 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * x);
    }
    lifter_[q] = weight * scale;
    if (q > 0) lifter_[fft_size - q] = weight * scale;
  }
}

void SpectralEnvelope::estimate(const float* power, float* log_envelope) {
  const size_t bins = fft_.bins();
  const float loudest = *std::max_element(power, power + bins);
  const float floor = std::max(loudest * kPowerFloorRatio, kAbsolutePowerFloor);
  for (size_t k = 0; k < bins; ++k) log_magnitude_[k] = 0.5f * std::log(std::max(power[k], floor));

  // A plain smoothed log spectrum runs between the harmonics and their valleys; raising it
  // to the spectrum wherever the spectrum is above and smoothing again makes it rest on the
  // harmonic peaks, which is what the partials are scaled against.
  std::copy(log_magnitude_.begin(), log_magnitude_.end(), log_envelope);
  for (size_t pass = 0; pass < kEnvelopePasses; ++pass) {
    for (size_t k = 0; k < bins; ++k) {
      log_spectrum_[k] = {pass == 0 ? log_magnitude_[k] : std::max(log_magnitude_[k], log_envelope[k]), 0.0f};
    }
    fft_.inverse(log_spectrum_.data(), cepstrum_.data());
    for (size_t q = 0; q < cepstrum_.size(); ++q) cepstrum_[q] *= lifter_[q];
    fft_.forward(cepstrum_.data(), log_spectrum_.data());
    for (size_t k = 0; k < bins; ++k) log_envelope[k] = log_spectrum_[k].real();
  }
}

}  // namespace sonalith::voice
