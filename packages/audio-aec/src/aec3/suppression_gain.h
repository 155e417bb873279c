#pragma once

#include "echo_canceller3_config.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// Per-bin gain that keeps the residual echo inaudible. Where the echo-to-nearend ratio stays
// below the mask's transparent threshold, or the echo lies under the noise, the gain is 1;
// above the suppress threshold it is 0 (comfort noise fills the gap); in between it falls
// linearly. Low- and high-frequency masks are interpolated between their bands, and the gain
// may rise or fall from block to block only by the tuning's factors.
class SuppressionGain {
 public:
  explicit SuppressionGain(const EchoCanceller3Config& config);

  void Compute(const Spectrum& nearend, const Spectrum& residual_echo, const Spectrum& noise,
               bool nearend_state, Spectrum& gain);

 private:
  const EchoCanceller3Config::Suppressor config_;
  Spectrum last_gain_;
};

}  // namespace sonalith::aec3
