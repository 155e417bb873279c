#pragma once

#include <span>

namespace sonalith {

// Second-order high-pass section (audio-EQ-cookbook design) in direct form I.
// Computes in double and rounds each output sample to float; the feedback state keeps
// the unrounded outputs so that splitting a block never changes a sample.
struct HighpassBiquad {
  // Filter state.
  double x1 = 0.0;
  double x2 = 0.0;
  double y1 = 0.0;
  double y2 = 0.0;
  // Coefficients, already divided by a0; the initial values are the identity filter.
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  // The design the coefficients belong to, so that an unchanged design is skipped.
  double sample_rate = 0.0;
  double cutoff_hz = 0.0;

  // Recomputes the coefficients unless both values equal the last design exactly.
  // Leaves the filter state as it is.
  void design(double cutoff, double rate);

  // Filters in place, carrying the state over from the previous call.
  void filter(std::span<float> samples);

  // Starts the next sample from silence; keeps the coefficients.
  void clear();
};

}  // namespace sonalith
