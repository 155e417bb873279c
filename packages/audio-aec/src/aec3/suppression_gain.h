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
  // A tuning's thresholds interpolated onto the bins, worked out once at construction.
  struct BinThresholds {
    Spectrum transparent;
    Spectrum suppress;
    Spectrum emr_transparent;
    float max_inc_factor;
    float max_dec_factor_lf;
  };
  BinThresholds Interpolated(const EchoCanceller3Config::Suppressor::Tuning& tuning) const;

  const EchoCanceller3Config::Suppressor config_;
  BinThresholds normal_;
  BinThresholds nearend_;
  size_t first_non_lf_bin_ = 0;  // the low-frequency band's decrease limit applies below it
  Spectrum last_gain_;
};

}  // namespace sonalith::aec3
