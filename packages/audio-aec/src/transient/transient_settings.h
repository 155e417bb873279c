#pragma once

#include <cstdint>

namespace sonalith {

// Constants derived from the click suppressor's mode and sample rate by `configure`.
// Counts are in samples; ratios are of energies (squared amplitudes).
struct TransientSettings {
  std::uint64_t lookahead = 0;  // the 3 ms delay; 0 leaves the filter without a delay line
  double hp_coef = 0.0;
  double lp_coef = 0.0;
  double avg_coef = 0.0;
  double env_coef = 0.0;
  double peak_decay = 0.0;
  double floor_rise = 0.0;
  double trigger_ratio = 0.0;
  double floor_ratio = 0.0;
  double speech_ratio = 0.0;
  double duck_gain = 0.0;
  double attack_step = 0.0;
  double release_slow = 0.0;
  double release_fast = 0.0;
  double fade_step = 0.0;
  std::uint64_t end_min = 0;
  std::uint64_t end_max = 0;
  std::uint64_t decay_check = 0;
  double decay_ratio = 0.0;
  std::uint64_t window_a_start = 0;
  std::uint64_t window_a_end = 0;
  std::uint64_t window_b_end = 0;
  double energy_ratio = 0.0;
  std::uint64_t speech_hold = 0;
  std::uint64_t warmup = 0;
};

inline constexpr std::uint8_t kTransientModeCount = 4;  // 0 (off), 1 low, 2 medium, 3 high
inline constexpr double kTransientLatencyMs = 3.0;

// Highest sample rate the filter accepts; above it the delay line would be unreasonably large
// and the filter passes blocks through as when the lookahead rounds to zero.
inline constexpr double kTransientMaxSampleRate = 1'000'000.0;

// t ms at `sample_rate`, rounded to the nearest sample (halves away from zero); 0 when not
// positive or not a number, saturated at the largest count.
std::uint64_t samples_for_ms(double ms, double sample_rate);

// Settings for a non-zero mode (1..3).
TransientSettings derive_transient_settings(std::uint8_t mode, double sample_rate);

}  // namespace sonalith
