#pragma once

#include "aec3_constants.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// The band where near-end voice carries most of its power: decisions about who is talking
// look at it alone.
inline constexpr size_t kSpeechFirstBin = static_cast<size_t>(100.f / kHzPerBin);
inline constexpr size_t kSpeechLastBin = static_cast<size_t>(3000.f / kHzPerBin);

inline float BandSum(const Spectrum& power, size_t first_bin, size_t last_bin) {
  float sum = 0.f;
  for (size_t k = first_bin; k <= last_bin; ++k) sum += power[k];
  return sum;
}

inline float SpeechBandSum(const Spectrum& power) {
  return BandSum(power, kSpeechFirstBin, kSpeechLastBin);
}

// The band without its lowest bin (50-150 Hz): there a far end's fundamental and the room's low
// end can hold the residual echo estimate, and a rumble the noise estimate, far above a talker's
// voice, which lies above them.
inline float SpeechBandSumAboveLowestBin(const Spectrum& power) {
  return BandSum(power, kSpeechFirstBin + 1, kSpeechLastBin);
}

}  // namespace sonalith::aec3
