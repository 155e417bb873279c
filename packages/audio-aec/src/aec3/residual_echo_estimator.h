#pragma once

#include "echo_canceller3_config.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// Power of the echo left in the linear stage's output, per bin. With a converged filter it is
// the echo estimate divided by the ERLE, plus a reverberation tail beyond the filter's length
// that decays at the configured rate; before that, the aligned render power scaled by the
// configured echo-path gain, so that early echo is suppressed rather than let through.
class ResidualEchoEstimator {
 public:
  explicit ResidualEchoEstimator(const EchoCanceller3Config& config);

  void Estimate(bool linear_usable, const Spectrum& echo_power, const Spectrum& erle,
                const Spectrum& render_power, const Spectrum& tail_response,
                bool capture_saturated, const Spectrum& capture_power, Spectrum& residual);

  // A decay per block measured on the echo path itself; it replaces the configured one where
  // the room rings longer, never where it rings shorter (the configured decay is the floor).
  void SetMeasuredDecay(float decay_per_block);

 private:
  const EchoCanceller3Config::EpStrength config_;
  const float configured_decay_;
  float tail_decay_;
  Spectrum reverb_{};
};

}  // namespace sonalith::aec3
