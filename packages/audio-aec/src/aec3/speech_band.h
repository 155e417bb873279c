#pragma once

#include "aec3_constants.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// The band where near-end voice carries most of its power: decisions about who is talking
// look at it alone.
inline constexpr size_t kSpeechFirstBin = static_cast<size_t>(100.f / kHzPerBin);
inline constexpr size_t kSpeechLastBin = static_cast<size_t>(3000.f / kHzPerBin);

inline float SpeechBandSum(const Spectrum& power) {
  float sum = 0.f;
  for (size_t k = kSpeechFirstBin; k <= kSpeechLastBin; ++k) sum += power[k];
  return sum;
}

}  // namespace sonalith::aec3
