#pragma once

#include <optional>
#include <span>

#include "denoise/denoise.h"
#include "gate/gate.h"
#include "gate/gate_params.h"
#include "highpass/highpass_biquad.h"
#include "send_chain/send_chain_settings.h"
#include "transient/transient_filter.h"
#include "voice_changer/voice_changer.h"

namespace sonalith {

// The microphone send chain: high-pass, click suppressor, noise suppressor, voice changer,
// gate and full-scale clamp, always in that order, each switched on and off by configure().
// Every stage's state belongs to this chain, the voice changer's shifter included.
class SendChain {
 public:
  explicit SendChain(double sample_rate);
  SendChain(const SendChain&) = delete;
  SendChain& operator=(const SendChain&) = delete;

  void configure(const SendChainSettings& settings);

  // Runs `block` through the enabled stages in place; `now_ms` is the caller's clock for the gate.
  void process(std::span<float> block, double now_ms);

  // Absent while the gate stage is off.
  std::optional<GateStateReport> gate_state() const;
  // Absent while the click suppressor's mode is 0.
  std::optional<ClickFilterStateReport> click_filter_state() const;

  // Read access for tests and diagnostics.
  const HighpassBiquad& highpass() const { return highpass_; }
  const GateParams& gate_params() const { return gate_params_; }
  const Gate& gate() const { return gate_; }
  const TransientFilter& transient() const { return transient_; }
  const std::optional<VoiceChanger>& voice_changer() const { return voice_; }

 private:
  void configure_voice(const SendChainSettings& settings);

  Gate gate_;
  TransientFilter transient_;
  Denoise denoise_;
  std::optional<VoiceChanger> voice_;  // created at the first switch-on of the voice stage
  HighpassBiquad highpass_;
  GateParams gate_params_;
  double last_pitch_ = 0.0;
  double last_formant_ = 0.0;
  double sample_rate_;
  bool hp_enabled_ = false;
  bool denoise_enabled_ = false;
  bool gate_enabled_ = false;
  bool clamp_enabled_ = true;
  bool voice_enabled_ = false;
};

}  // namespace sonalith
