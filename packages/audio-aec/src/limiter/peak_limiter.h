#pragma once
// Sample-by-sample peak limiter: instant attack, exponential release, no look-ahead.
// Computes in double; the gain carries over from one block to the next. Values the arithmetic
// is not meant for are bounded (see peak_limiter.cpp): an infinite sample leaves on the ceiling
// without moving the gain down, a negative or NaN release counts as 0, a NaN ceiling is full
// scale, -Infinity dB mutes and +Infinity dB never limits.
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
