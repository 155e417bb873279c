// Semitones to a frequency factor, with the engine's precision: the exponent in single
// precision, the power in double, the result rounded to single precision.
#pragma once

#include <cmath>

namespace sonalith::voice {

inline float semitones_to_factor(float semitones) {
  const float octaves = semitones / 12.0f;
  return static_cast<float>(std::pow(2.0, static_cast<double>(octaves)));
}

}  // namespace sonalith::voice
