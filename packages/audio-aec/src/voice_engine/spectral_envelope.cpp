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
// The widest coarse grid tried, in fine bins per coarse bin. A grid is usable when it divides
// the frame evenly and its transform still holds every kept quefrency.
constexpr size_t kMaxGroupWidth = 8;
// Peaks far below the loudest bin are floored so a near-silent stretch of the spectrum
// cannot drag the envelope towards minus infinity.
constexpr float kPowerFloorRatio = 1e-12f;
constexpr float kAbsolutePowerFloor = 1e-30f;

size_t coarse_group_width(size_t fft_size, size_t cutoff) {
  for (size_t width = kMaxGroupWidth; width > 1; width /= 2) {
    if (fft_size % (2 * width) == 0 && cutoff <= fft_size / width / 2) return width;
  }
  return 1;
}

}  // namespace

SpectralEnvelope::SpectralEnvelope(size_t fft_size) : bins_(fft_size / 2 + 1) {
  const size_t cutoff = std::max<size_t>(fft_size / kLifterDivisor, 2);
  group_width_ = coarse_group_width(fft_size, cutoff);
  const size_t coarse_size = fft_size / group_width_;
  coarse_fft_ = ShifterFft(coarse_size);
  fine_fft_ = ShifterFft(fft_size);
  const size_t coarse_bins = coarse_fft_.bins();

  peak_line_.resize(bins_);
  peaks_.resize(bins_);
  coarse_spectrum_.resize(coarse_bins);
  coarse_cepstrum_.resize(coarse_size);
  fine_cepstrum_.assign(fft_size, 0.0f);
  fine_spectrum_.resize(bins_);

  // A triangle as wide as two groups keeps the kinks of the peak line from folding back into
  // the kept quefrencies when only every group_width_-th bin is kept.
  const auto width = static_cast<float>(group_width_);
  smoothing_.resize(2 * group_width_ - 1);
  for (size_t t = 0; t < smoothing_.size(); ++t) {
    const float distance = std::abs(static_cast<float>(t) - (width - 1.0f));
    smoothing_[t] = (width - distance) / (width * width);
  }

  // Flat up to half the cut-off, then a raised-cosine taper: a hard cut would ring and put
  // false peaks into the envelope. Each weight also undoes the triangle's loss at its
  // quefrency and the inverse FFT's gain.
  lifter_.assign(coarse_size, 0.0f);
  const size_t flat = cutoff / 2;
  const float scale = 1.0f / static_cast<float>(coarse_size);
  for (size_t q = 0; q < cutoff && q <= coarse_size / 2; ++q) {
    float weight = 1.0f;
    if (q > flat) {
      const float x = static_cast<float>(q - flat) / static_cast<float>(cutoff - flat);
      weight = 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * x);
    }
    float triangle_gain = 1.0f;
    if (q > 0) {
      const double angle = std::numbers::pi * static_cast<double>(q) / static_cast<double>(fft_size);
      const double box = std::sin(width * angle) / (width * std::sin(angle));
      triangle_gain = static_cast<float>(box * box);
    }
    lifter_[q] = weight * scale / triangle_gain;
    if (q > 0) lifter_[coarse_size - q] = lifter_[q];
  }
}

void SpectralEnvelope::join_peaks(const float* power) {
  const float loudest = *std::max_element(power, power + bins_);
  const float floor = std::max(loudest * kPowerFloorRatio, kAbsolutePowerFloor);
  const size_t last = bins_ - 1;

  // Peaks are gathered without a branch per bin: whether a bin is a peak follows the noise
  // and would be mispredicted about as often as not. The rightmost bin of the loudest
  // plateau always counts, so there is at least one.
  size_t count = 0;
  peaks_[count] = 0;
  count += last == 0 || power[0] > power[1];
  for (size_t k = 1; k < last; ++k) {
    peaks_[count] = static_cast<uint32_t>(k);
    count += (power[k] >= power[k - 1]) & (power[k] > power[k + 1]);
  }
  if (last > 0) {
    peaks_[count] = static_cast<uint32_t>(last);
    count += power[last] >= power[last - 1];
  }

  size_t previous = peaks_[0];
  float previous_level = 0.5f * std::log(std::max(power[previous], floor));
  std::fill(peak_line_.begin(), peak_line_.begin() + static_cast<std::ptrdiff_t>(previous) + 1, previous_level);
  for (size_t i = 1; i < count; ++i) {
    const size_t k = peaks_[i];
    const float level = 0.5f * std::log(std::max(power[k], floor));
    const float slope = (level - previous_level) / static_cast<float>(k - previous);
    for (size_t n = previous + 1; n <= k; ++n) {
      peak_line_[n] = previous_level + slope * static_cast<float>(n - previous);
    }
    previous = k;
    previous_level = level;
  }
  std::fill(peak_line_.begin() + static_cast<std::ptrdiff_t>(previous) + 1, peak_line_.end(), previous_level);
}

void SpectralEnvelope::sample_coarse_grid() {
  // The spectrum is even about 0 and about the Nyquist bin, so the triangle mirrors there.
  const auto last = static_cast<std::ptrdiff_t>(bins_ - 1);
  const auto reach = static_cast<std::ptrdiff_t>(group_width_) - 1;
  for (size_t j = 0; j < coarse_spectrum_.size(); ++j) {
    const auto centre = static_cast<std::ptrdiff_t>(j * group_width_);
    float sum = 0.0f;
    for (std::ptrdiff_t t = -reach; t <= reach; ++t) {
      std::ptrdiff_t k = centre + t;
      if (k < 0) k = -k;
      if (k > last) k = 2 * last - k;
      sum += smoothing_[static_cast<size_t>(t + reach)] * peak_line_[static_cast<size_t>(k)];
    }
    coarse_spectrum_[j] = {sum, 0.0f};
  }
}

void SpectralEnvelope::expand_to_every_bin(float* log_envelope) {
  // The liftered cepstrum holds only quefrencies the coarse grid can carry: zero-padded to
  // the frame, it gives the same smooth curve at every bin.
  const size_t coarse_size = coarse_cepstrum_.size();
  const size_t fine_size = fine_cepstrum_.size();
  const size_t kept = coarse_size / 2;
  for (size_t q = 0; q <= kept; ++q) fine_cepstrum_[q] = coarse_cepstrum_[q];
  for (size_t q = 1; q < kept; ++q) fine_cepstrum_[fine_size - q] = coarse_cepstrum_[coarse_size - q];
  fine_fft_.forward(fine_cepstrum_.data(), fine_spectrum_.data());
  for (size_t k = 0; k < bins_; ++k) log_envelope[k] = fine_spectrum_[k].real();
}

void SpectralEnvelope::estimate(const float* power, float* log_envelope) {
  // Smoothing the peak line rather than the spectrum itself puts the envelope on the
  // harmonic peaks, which is what the partials are scaled against, without the repeated
  // raise-and-smooth passes a valley-following curve would need.
  join_peaks(power);
  sample_coarse_grid();
  coarse_fft_.inverse(coarse_spectrum_.data(), coarse_cepstrum_.data());
  for (size_t q = 0; q < coarse_cepstrum_.size(); ++q) coarse_cepstrum_[q] *= lifter_[q];
  expand_to_every_bin(log_envelope);
}

}  // namespace sonalith::voice
