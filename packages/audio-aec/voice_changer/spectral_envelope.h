// Smooth spectral envelope of one frame by cepstral liftering: the log magnitude spectrum
// with the fine harmonic structure removed, so formants can be moved apart from the pitch.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "real_fft.h"

namespace sonalith::voice {

class SpectralEnvelope {
 public:
  SpectralEnvelope() = default;
  explicit SpectralEnvelope(size_t fft_size);

  // power: bins() squared magnitudes. log_envelope: bins() values, natural log of magnitude.
  void estimate(const float* power, float* log_envelope);

 private:
  RealFft fft_;
  std::vector<float> log_magnitude_;
  std::vector<std::complex<float>> log_spectrum_;
  std::vector<float> cepstrum_;
  std::vector<float> lifter_;
};

}  // namespace sonalith::voice
