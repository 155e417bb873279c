#pragma once

#include "adaptive_fir_filter.h"
#include "aligned_render_buffer.h"
#include "real_fft.h"

namespace sonalith::aec3 {

// A copy of the linear filter taken while echo alone fills the capture, kept unchanged through
// a near-end call. Through a talk the live filter adapts to the talker and stops telling the
// talker from the echo; the copy goes on modelling the echo path as it was, so what it leaves
// of the capture grows while someone talks and falls back the moment the talk ends.
class EchoPathSnapshot {
 public:
  explicit EchoPathSnapshot(size_t num_partitions);

  // Every block, after the linear stage, with the energies of the capture block and of the error
  // the live filter left of it. Filters the render through the copy, then takes a new copy of
  // live when may_refresh holds and the live filter explains the capture about as well as it
  // does in the long run (explained_share, the share of the capture's energy it removes over
  // recent render).
  void Update(const AlignedRenderBuffer& render, const float* capture, float capture_energy,
              float live_error_energy, const AdaptiveFirFilter& live, float explained_share,
              bool may_refresh, const RealFft& fft);

  // Moves the copy with the render alignment, as the live filters move.
  void ShiftForDelayChange(int delay_change_blocks);

  // The copy, taken where it explained a fair share of the echo, now explains less than half
  // that share of the capture: the capture holds more than the echo the copy modelled, however
  // much of that echo the copy explains.
  bool LeavesMoreThanEcho() const;

 private:
  AdaptiveFirFilter copy_;
  bool has_copy_ = false;
  float share_when_taken_ = 0.f;
  int blocks_since_taken_ = 0;
  // Capture and error energies smoothed over a couple of blocks: the copy's, and the live
  // filter's.
  float capture_energy_ = 0.f;
  float copy_error_energy_ = 0.f;
  float live_capture_energy_ = 0.f;
  float live_error_energy_ = 0.f;
  FftData echo_{};
  std::array<float, kFftSize> time_{};
};

}  // namespace sonalith::aec3
