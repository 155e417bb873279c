#pragma once

#include <span>

namespace sonalith {

// The send chain's and HighpassNode's bit-exact high-pass: a second-order section of the
// audio-EQ-cookbook design (the quality factor enters only as the literal 1.414) in direct form
// I. The send chain's output depends on this arithmetic to the bit, so it is not shared with, and
// must not be replaced by, the echo canceller's own high-pass (aec3's BiquadCascade::HighPass).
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
