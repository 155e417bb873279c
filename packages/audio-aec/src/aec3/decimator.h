#pragma once

#include <cstddef>

#include "biquad_cascade.h"

namespace sonalith::aec3 {

// Low-pass filters and keeps every kFactor-th sample, so that the delay search runs on a
// 3 kHz signal. Render and capture use identical decimators, so their phase responses cancel
// in the delay estimate.
class Decimator {
 public:
  static constexpr size_t kFactor = 16;

  Decimator();

  // Takes n input samples (a multiple of kFactor) and writes n / kFactor samples.
  void Decimate(const float* in, size_t n, float* out);

 private:
  BiquadCascade<2> low_pass_;
  float filtered_[kFactor * 32];
};

}  // namespace sonalith::aec3
