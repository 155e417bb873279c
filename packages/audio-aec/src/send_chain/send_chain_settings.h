#pragma once

#include <cstdint>
#include <optional>

namespace sonalith {

// What the host passes to SendChain::configure, in the order of its twelve arguments.
struct SendChainSettings {
  bool hp_enabled = false;
  double hp_cutoff_hz = 0.0;
  bool clamp_enabled = true;
  bool gate_enabled = false;
  double gate_min_threshold = 0.002;
  double gate_hold_ms = 200.0;
  double gate_strength_db = 12.0;
  bool denoise_enabled = false;
  bool voice_enabled = false;
  double pitch_semitones = 0.0;
  double formant_semitones = 0.0;
  // Click-suppressor mode; absent, or 4 and above, switches it off.
  std::optional<std::uint32_t> transient_mode;
};

}  // namespace sonalith
