#pragma once
// Sample-by-sample peak limiter: instant attack, exponential release, no look-ahead.
// Computes in double; the gain carries over from one block to the next.
#include <cstddef>

namespace sonalith {

class PeakLimiter {
 public:
  PeakLimiter(double ceiling_db, double release_ms);

  // Limits `count` samples in place at `sample_rate` Hz.
  void process(float* samples, size_t count, double sample_rate);

  // Back to unity gain; the release coefficient and its sample rate stay.
  void reset() { gain_ = 1.0; }

  double gain() const { return gain_; }
  double ceiling() const { return ceiling_; }
  double release_coef() const { return release_coef_; }

 private:
  double gain_ = 1.0;
  double ceiling_;
  double release_coef_ = 0.0;
  double release_ms_;
  double sample_rate_ = 0.0;
};

}  // namespace sonalith
