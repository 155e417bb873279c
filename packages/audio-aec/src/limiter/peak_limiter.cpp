#include "limiter/peak_limiter.h"

#include <cmath>

namespace sonalith {

PeakLimiter::PeakLimiter(double ceiling_db, double release_ms)
    : ceiling_(std::pow(10.0, ceiling_db / 20.0)), release_ms_(release_ms) {}

void PeakLimiter::process(float* samples, size_t count, double sample_rate) {
  // Exact comparison on purpose: NaN never equals the stored rate, so it always recomputes.
  if (sample_rate != sample_rate_) {
    sample_rate_ = sample_rate;
    release_coef_ = std::exp(-1.0 / (sample_rate * (release_ms_ / 1000.0)));
  }
  for (size_t i = 0; i < count; ++i) {
    const double x = samples[i];
    const double magnitude = samples[i] < 0.0f ? -x : x;
    // A NaN magnitude fails the comparison and leaves the target at unity.
    const double target = magnitude > ceiling_ ? ceiling_ / magnitude : 1.0;
    if (target < gain_) {
      gain_ = target;
    } else {
      gain_ = gain_ + (1.0 - release_coef_) * (1.0 - gain_);
    }
    samples[i] = static_cast<float>(gain_ * x);
  }
}

}  // namespace sonalith
