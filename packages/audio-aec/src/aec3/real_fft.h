#pragma once

#include <array>
#include <vector>

#include "fft_data.h"
#include "mixed_radix_fft.h"

namespace sonalith::aec3 {

// Real transform of kFftSize samples. Forward is unscaled; Inverse divides by kFftSize so that
// Inverse(Forward(x)) == x. Runs as one complex transform of half the length, the even samples
// as its real part and the odd ones as its imaginary part.
class RealFft {
 public:
  RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  void Forward(const std::array<float, kFftSize>& time, FftData& freq) const;
  void Inverse(const FftData& freq, std::array<float, kFftSize>& time) const;
  // The same on split spectra, without the conversion to and from interleaved complex bins.
  void Forward(const std::array<float, kFftSize>& time, SplitSpectrum& freq) const;
  void Inverse(const SplitSpectrum& freq, std::array<float, kFftSize>& time) const;

  // Forward transform of [zeros(kBlockSize), block]: the spectrum the overlap-save filter
  // update and the power estimates use.
  void ForwardPadded(const float* block, FftData& freq) const;
  // Forward transform of [block, zeros(kBlockSize)]: the constraint of the adaptive filters.
  void ForwardTrailingZeros(const float* block, SplitSpectrum& freq) const;

 private:
  static constexpr size_t kHalf = kFftSize / 2;
  using Half = std::array<float, kHalf>;

  // Packs samples[2m] + i samples[2m+1] for m < count into (z_re_, z_im_) from index first.
  void Pack(const float* samples, size_t first, size_t count) const;
  // The real spectrum from the half-length transform in (z_re_, z_im_).
  void Unpack(SplitSpectrum& freq) const;

  MixedRadixFft half_fft_;
  // e^(-2 pi i k / kFftSize) for k < kHalf: combines the two half-length spectra.
  Half twiddle_re_{};
  Half twiddle_im_{};
  mutable Half z_re_{}, z_im_{}, work_re_{}, work_im_{};
  mutable SplitSpectrum split_{};
};

}  // namespace sonalith::aec3
