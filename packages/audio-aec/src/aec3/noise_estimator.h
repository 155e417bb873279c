#pragma once

#include "fft_data.h"

namespace sonalith::aec3 {

// Stationary noise floor of the capture per bin, by minimum tracking: it follows a falling
// power at once and rises slowly, so speech and echo do not lift it.
class NoiseEstimator {
 public:
  NoiseEstimator();
  void Update(const Spectrum& power);
  const Spectrum& noise() const { return noise_; }

 private:
  Spectrum noise_;
  int blocks_ = 0;
};

}  // namespace sonalith::aec3
