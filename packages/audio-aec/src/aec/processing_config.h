#pragma once

#include <cstdint>
#include <optional>

namespace sonalith::aec {

struct AgcSettings {
  float target_headroom_db;
  float max_gain_db;
  float initial_gain_db;
  float gain_ramp_db_per_sec;
};

enum class NoiseSuppressionLevel : uint8_t { Low = 0, Moderate = 1, High = 2, VeryHigh = 3 };

// Processing switches of the reference backend.
struct ProcessingConfig {
  std::optional<AgcSettings> agc;  // absent: the backend's defaults
  bool auto_gain_control = true;
  bool echo_cancellation = true;
  std::optional<NoiseSuppressionLevel> noise_suppression_level;  // absent: off
};

}  // namespace sonalith::aec
