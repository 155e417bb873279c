// Smooth spectral envelope of one frame by cepstral liftering: the log magnitude spectrum
// with the fine harmonic structure removed, so formants can be moved apart from the pitch.
//
// The curve smoothed is the log spectrum's peaks joined by straight lines, so it already
// rests on the harmonics; it keeps only low quefrencies, so the smoothing runs on a coarse
// grid with a short transform, and one full-size transform brings it back to every bin.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shifter_fft.h"

namespace sonalith::voice {

class SpectralEnvelope {
 public:
  SpectralEnvelope() = default;
  explicit SpectralEnvelope(size_t fft_size);

  // power: bins() squared magnitudes. log_envelope: bins() values, natural log of magnitude.
  void estimate(const float* power, float* log_envelope);

 private:
  void join_peaks(const float* power);
  void sample_coarse_grid();
  void expand_to_every_bin(float* log_envelope);

  size_t bins_ = 0;
  size_t group_width_ = 1;  // fine bins per coarse bin
  ShifterFft coarse_fft_;
  ShifterFft fine_fft_;
  std::vector<uint32_t> peaks_;   // fine bins of the local maxima, ascending
  std::vector<float> peak_line_;  // per fine bin: the log peaks joined by straight lines
  std::vector<float> smoothing_;  // triangle taken before keeping every group_width_-th bin
  std::vector<std::complex<float>> coarse_spectrum_;  // the smoothed peak line, every group_width_-th bin
  std::vector<float> coarse_cepstrum_;
  std::vector<float> lifter_;  // per coarse quefrency, with the inverse transform's gain
  std::vector<float> fine_cepstrum_;
  std::vector<std::complex<float>> fine_spectrum_;
};

}  // namespace sonalith::voice
