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

}  // namespace sonalith::aec3
