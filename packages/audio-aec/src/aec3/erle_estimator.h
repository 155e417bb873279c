#pragma once

#include "echo_canceller3_config.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// Echo return loss enhancement of the linear stage: capture power over linear-output power,
// per bin (clamped to the configured limits, for the residual echo estimate) and fullband
// (unclamped, in dB, for the metrics). Measured only while the render excites the echo path;
// with onset detection on, the per-bin estimates relax towards the floor while it is silent.
class ErleEstimator {
 public:
  explicit ErleEstimator(const EchoCanceller3Config& config);

  // linear_converged: the linear stage removed at least three quarters of this block's capture
  // energy. Of the blocks with render, only such blocks move the per-bin estimates: in double
  // talk the near end's speech in the error would otherwise read as echo left over and pull them
  // down to no enhancement at all. While the near end dominates, the per-bin estimates hold
  // altogether: the talker fills the bins the filter had cancelled even in a block that passes
  // as converged, and the far end's pauses within the talk say nothing about the filter. The
  // fullband figure is a measurement and moves regardless.
  void Update(const Spectrum& render_power, const Spectrum& capture_power,
              const Spectrum& error_power, bool render_active, bool linear_converged,
              bool nearend_dominant);

  const Spectrum& erle() const { return erle_; }
  // The most each bin may claim (the configured limits).
  const Spectrum& ceiling() const { return max_erle_; }
  float fullband_db() const { return fullband_db_; }

 private:
  const EchoCanceller3Config::Erle config_;
  Spectrum erle_;
  Spectrum max_erle_;
  float fullband_db_ = 0.f;
};

// Echo return loss: aligned render power over capture power, fullband, in dB.
class ErlEstimator {
 public:
  void Update(float render_energy, float capture_energy, bool render_active);
  float erl_db() const { return erl_db_; }

 private:
  float erl_db_ = 0.f;
};

}  // namespace sonalith::aec3
