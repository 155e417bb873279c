#pragma once

#include <array>

#include "adaptive_fir_filter.h"
#include "echo_canceller3_config.h"

namespace sonalith::aec3 {

// The linear stage: subtracts the echo predicted by two adaptive filters from the capture.
// The refined filter adapts with a Kalman-like step that shrinks when the error holds more
// than echo (double talk); the coarse filter adapts with a fixed normalised step, so it
// follows a changed echo path quickly. Whichever is clearly better is copied into the other.
class Subtractor {
 public:
  struct Output {
    std::array<float, kBlockSize> error;  // capture minus the echo estimate of the output filter
    FftData error_spectrum;               // of [zeros, error]
    Spectrum error_power;
    Spectrum echo_power;  // power of the output filter's echo estimate
    float capture_energy = 0.f;  // of the capture block
    float error_energy = 0.f;    // of error
    bool refined_converged = false;
    bool refined_reset = false;  // the refined filter diverged and was cleared in this block
  };

  Subtractor(const EchoCanceller3Config& config, size_t num_partitions);

  void Process(const AlignedRenderBuffer& render, const float* capture,
               const FftData& capture_spectrum, bool render_active, const RealFft& fft,
               Output& out);

  // Moves both filters with the alignment (positive: the render is delayed more). Moving later
  // clears the last partitions, and with them the response that the reverberation beyond the
  // filter is modelled from. For the next hold_blocks blocks (none when 0), while the filter
  // learns them again, the tail keeps at least the last partition's power from before the move,
  // decayed by tail_decay per block moved: the room rings on while the filter relearns it.
  void ShiftForDelayChange(int delay_change_blocks, int hold_blocks, float tail_decay);
  // Power per bin of the refined filter's last partition (see ShiftForDelayChange).
  void TailPower(Spectrum& power) const;
  // The filter whose error has been the smaller lately: the one whose response to read.
  const AdaptiveFirFilter& better_filter() const {
    return coarse_energy_smoothed_ < refined_only_smoothed_ ? coarse_ : refined_;
  }
  // Render power per bin summed over the filter's partitions, as of the last block.
  const Spectrum& render_power() const { return render_power_; }
  // Share of the capture energy that the better filter leaves, averaged over recent render.
  float error_share() const {
    return capture_energy_smoothed_ > 0.f ? refined_energy_smoothed_ / capture_energy_smoothed_
                                          : 1.f;
  }

 private:
  void Predict(const AdaptiveFirFilter& filter, const AlignedRenderBuffer& render,
               const float* capture, std::array<float, kBlockSize>& error, FftData& spectrum,
               const RealFft& fft);
  void AdaptCoarse(const AlignedRenderBuffer& render, const RealFft& fft);
  void AdaptRefined(const AlignedRenderBuffer& render, bool diverged, const RealFft& fft);

  const EchoCanceller3Config::Filter config_;
  AdaptiveFirFilter refined_;
  AdaptiveFirFilter coarse_;
  float refined_gate_;
  float coarse_gate_;
  Spectrum render_power_{};
  Spectrum held_tail_{};  // the tail from before a move towards a later alignment, decayed
  int tail_hold_blocks_ = 0;  // blocks left in which held_tail_ counts
  Spectrum error_uncertainty_{};  // expected |H - H_true|^2 of the refined filter, per bin
  std::array<float, kBlockSize> refined_error_{};
  std::array<float, kBlockSize> coarse_error_{};
  FftData refined_spectrum_{};
  FftData coarse_spectrum_{};
  FftData gain_{};
  FftData echo_{};
  std::array<float, kFftSize> time_{};
  int coarse_better_blocks_ = 0;
  int refined_better_blocks_ = 0;
  float capture_energy_smoothed_ = 0.f;
  float refined_energy_smoothed_ = 0.f;
  float refined_only_smoothed_ = 0.f;
  float coarse_energy_smoothed_ = 0.f;
};

}  // namespace sonalith::aec3
