#pragma once

#include "echo_canceller3_config.h"

namespace sonalith::aec {

// Moves the suppressor towards keeping the near-end voice: strength 0 leaves the fields as they
// are, 1 sets them to their targets, values between move them geometrically (linearly for a
// field at or below 0).
void RetuneForVoicePriority(aec3::EchoCanceller3Config& config, float strength);

// Tunes for a stable, linear echo path; only called with a strength above 0.
void RetuneForEchoPath(aec3::EchoCanceller3Config& config, float strength);

}  // namespace sonalith::aec
