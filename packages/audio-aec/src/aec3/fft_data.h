#pragma once

#include <array>
#include <complex>

#include "aec3_constants.h"

namespace sonalith::aec3 {

using FftData = std::array<std::complex<float>, kFftBins>;
using Spectrum = std::array<float, kFftBins>;

inline void PowerSpectrum(const FftData& data, Spectrum& power) {
  for (size_t k = 0; k < kFftBins; ++k) power[k] = std::norm(data[k]);
}

// A spectrum with its real and imaginary parts in separate arrays: the per-bin loops of the
// adaptive filters then run over contiguous floats and vectorise, which interleaved complex
// arithmetic (with its checks for infinite products) does not.
struct SplitSpectrum {
  std::array<float, kFftBins> re;
  std::array<float, kFftBins> im;

  void Clear() {
    re.fill(0.f);
    im.fill(0.f);
  }
  void Assign(const FftData& data) {
    for (size_t k = 0; k < kFftBins; ++k) {
      re[k] = data[k].real();
      im[k] = data[k].imag();
    }
  }
  void CopyTo(FftData& data) const {
    for (size_t k = 0; k < kFftBins; ++k) data[k] = {re[k], im[k]};
  }
  void Power(Spectrum& power) const {
    for (size_t k = 0; k < kFftBins; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
  }
};

}  // namespace sonalith::aec3
