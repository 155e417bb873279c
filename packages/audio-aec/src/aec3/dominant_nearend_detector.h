#pragma once

#include "echo_canceller3_config.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// Decides whether the near-end talker dominates the echo: once the near end has exceeded the
// echo and the noise by the configured ratios, and kept most of the capture's power through the
// linear stage, for trigger_threshold blocks, the detector holds for hold_duration blocks, or
// until the echo clearly dominates again. Where the linear stage models the echo only in part,
// the capture must also hold more than the far end's echo can account for.
class DominantNearendDetector {
 public:
  explicit DominantNearendDetector(const EchoCanceller3Config& config);

  // nearend: the linear stage's output power; capture: its input's, smoothed alike; render: the
  // power of the render block the echo starts with; render_decay: the room's decay per block.
  void Update(const Spectrum& nearend, const Spectrum& capture, const Spectrum& echo,
              const Spectrum& noise, const Spectrum& render, float render_decay);
  bool is_nearend_state() const { return hold_ > 0; }

 private:
  const EchoCanceller3Config::Suppressor::DominantNearendDetection config_;
  int trigger_ = 0;
  int hold_ = 0;
  // Share of the capture the linear stage leaves while the near end is not detected.
  float echo_share_ = 0.5f;
  // Render power, falling no faster than the room's reverberation, and the capture power it
  // has brought while the near end was not detected, per unit of it.
  float render_envelope_ = 0.f;
  float path_gain_ = 0.f;
};

}  // namespace sonalith::aec3
