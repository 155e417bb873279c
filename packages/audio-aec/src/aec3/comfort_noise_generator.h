#pragma once

#include <array>
#include <cstdint>

#include "fft_data.h"

namespace sonalith::aec3 {

// Noise shaped like the capture's noise floor, added where the suppression gain removes
// signal, so that the background does not drop out while the far end talks.
class ComfortNoiseGenerator {
 public:
  explicit ComfortNoiseGenerator(float noise_floor_dbfs);

  // Adds sqrt(noise * (1 - gain^2)) with a random phase to each bin of spectrum.
  void Add(const Spectrum& noise, const Spectrum& gain, FftData& spectrum);

 private:
  static constexpr size_t kPhases = 1024;
  std::array<std::complex<float>, kPhases> phases_;
  uint32_t seed_ = 42;
  float floor_power_;
};

}  // namespace sonalith::aec3
