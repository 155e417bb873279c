#pragma once

#include "echo_canceller3_config.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// Power of the echo left in the linear stage's output, per bin. With a converged filter it is the
// echo estimate scaled by what the ERLE says the filter leaves (see ResidualPerEcho), plus a
// reverberation tail beyond the filter's length that decays at the room's rate; before that, the
// aligned render power scaled by an echo-path gain, so that early echo is suppressed rather than
// let through. That fallback follows the render from the block the echo starts with, not from the
// end of the filter's span: an echo onset must be covered from its first block, which matters most
// just after double talk, when the filter's convergence is not yet trusted again. Its gain is the
// configured one until the echo path's own gain has been learned on blocks the filter explains,
// then that gain with a margin (never above the configured one): a near-end talker that costs the
// filter its convergence is then weighed against the echo the room returns, not against the render
// at full strength.
class ResidualEchoEstimator {
 public:
  explicit ResidualEchoEstimator(const EchoCanceller3Config& config);

  // erle_ceiling: the most ERLE each bin may claim; aligned_render_power: the render block the
  // echo starts with; render_power: the one leaving the filter's span, which feeds the
  // reverberation beyond it.
  void Estimate(bool linear_usable, const Spectrum& echo_power, const Spectrum& erle,
                const Spectrum& erle_ceiling, const Spectrum& aligned_render_power,
                const Spectrum& render_power, const Spectrum& tail_response,
                bool capture_saturated, const Spectrum& capture_power, Spectrum& residual);

  // Learns the echo path's gain per bin from a block whose capture is echo the linear stage
  // explains: converged, with render active and no near end detected.
  void LearnEchoPathGain(const Spectrum& capture_power);
  // The path may have moved (the delay is in doubt): the fallback returns to the configured gain
  // until a block the filter explains again confirms the learned one.
  void DoubtEchoPathGain() { echo_path_gain_confirmed_ = false; }

  // A decay per block measured on the echo path itself; it replaces the configured one where
  // the room rings longer, never where it rings shorter (the configured decay is the floor).
  void SetMeasuredDecay(float decay_per_block);
  // The decay the room showed in the capture after the far end stopped. The filter's reading
  // spans only the filter and reads long in double talk; the tail then rings at most half as
  // long again as the room does (its decay per block to the power 2/3), a margin for a reading
  // that the render's fade-out made short.
  void SetRoomDecay(float decay_per_block);
  // The decay per block the tail is modelled with.
  float tail_decay() const { return tail_decay_; }

  // The echo left per unit of echo estimate for a bin whose ERLE (capture over error) is erle.
  // The capture holds the estimate and the error both, so a filter that leaves a share of the
  // echo leaves the estimate over (erle - 1), not over erle: dividing by the ERLE would count a
  // half-modelled echo's residual at half its power. That holds while the ERLE is a measurement;
  // at the ceiling it is only a bound and the configured division stays. In between, the factor
  // moves from one to the other without a step.
  static float ResidualPerEcho(float erle, float ceiling);

 private:
  void UpdateTailDecay();

  const EchoCanceller3Config::EpStrength config_;
  const float configured_decay_;
  float filter_decay_;
  // The longest decay the room's own allows: the square root of it; none read yet, no bound.
  float room_bound_ = 1.f;
  float tail_decay_;
  Spectrum reverb_{};
  // Aligned render power, falling no faster than the room's decay: the echo the render sent
  // into the filter's span, from its first block on.
  Spectrum render_envelope_{};
  // Capture power and render envelope, averaged alike over the blocks the gain is learned on:
  // their ratio is the echo path's gain.
  Spectrum learned_capture_{};
  Spectrum learned_envelope_{};
  bool echo_path_gain_confirmed_ = false;
};

}  // namespace sonalith::aec3
