#pragma once

#include <array>

#include "fft_data.h"

struct kiss_fftr_state;

namespace sonalith::aec3 {

// Real transform of kFftSize samples. Forward is unscaled; Inverse divides by kFftSize so that
// Inverse(Forward(x)) == x.
class RealFft {
 public:
  RealFft();
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  void Forward(const std::array<float, kFftSize>& time, FftData& freq) const;
  void Inverse(const FftData& freq, std::array<float, kFftSize>& time) const;

  // Forward transform of [zeros(kBlockSize), block]: the spectrum the overlap-save filter
  // update and the power estimates use.
  void ForwardPadded(const float* block, FftData& freq) const;

 private:
  kiss_fftr_state* forward_;
  kiss_fftr_state* inverse_;
  mutable std::array<float, kFftSize> scratch_{};
};

}  // namespace sonalith::aec3
