#pragma once

#include "echo_canceller3_config.h"
#include "fft_data.h"

namespace sonalith::aec3 {

// Decides whether the near-end talker dominates the echo: once the near end has exceeded the
// echo and the noise by the configured ratios, and kept most of the capture's power through the
// linear stage, for trigger_threshold blocks (each block that fails takes back two), the
// detector holds for hold_duration blocks, or until the echo clearly dominates again. The
// capture must also hold clearly more than the room returns of the far end, as the room's power
// model predicts it. Nothing is called while the echo path is in doubt.
class DominantNearendDetector {
 public:
  explicit DominantNearendDetector(const EchoCanceller3Config& config);

  // nearend: the linear stage's output power; capture: its input's; predicted_echo: the echo
  // power the room's model predicts in the capture (zero while it has not learned the room),
  // the three smoothed alike. echo_path_in_doubt: the delay search sees the echo at another lag
  // than the one the filter and the room's model follow.
  void Update(const Spectrum& nearend, const Spectrum& capture, const Spectrum& echo,
              const Spectrum& noise, const Spectrum& predicted_echo, bool echo_path_in_doubt);
  bool is_nearend_state() const { return hold_ > 0; }
  // Blocks have lately passed the tests as a talker's: the detector counts towards a call, or
  // renews the one it holds.
  bool talker_passing() const { return trigger_ > 0; }
  // The share of the capture the linear stage leaves of the echo alone.
  float echo_share() const { return echo_share_; }
  // The share of the capture a near end leaves through the linear stage: clearly more than echo
  // alone does.
  float talker_share() const;
  // The capture stood 3 dB above the predicted echo in the last update.
  bool above_predicted_echo() const { return above_predicted_echo_; }

 private:
  const EchoCanceller3Config::Suppressor::DominantNearendDetection config_;
  int trigger_ = 0;
  int hold_ = 0;
  // Share of the capture the linear stage leaves while the near end is not detected.
  float echo_share_ = 0.5f;
  bool above_predicted_echo_ = false;
};

}  // namespace sonalith::aec3
