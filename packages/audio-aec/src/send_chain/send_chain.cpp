#include "send_chain/send_chain.h"

#include "limiter/clamp.h"
#include "send_chain/voice_shift_limit.h"
#include "transient/transient_settings.h"

namespace sonalith {

SendChain::SendChain(double sample_rate) : sample_rate_(sample_rate) {}

void SendChain::configure(const SendChainSettings& settings) {
  // An absent mode, or one beyond the click suppressor's modes, switches it off.
  const std::uint32_t mode =
      settings.transient_mode && *settings.transient_mode < kTransientModeCount ? *settings.transient_mode : 0;
  transient_.configure(mode, sample_rate_);

  denoise_enabled_ = settings.denoise_enabled;
  gate_enabled_ = settings.gate_enabled;
  gate_params_ = GateParams{settings.gate_min_threshold, settings.gate_hold_ms, settings.gate_strength_db};

  if (settings.hp_enabled) {
    highpass_.design(settings.hp_cutoff_hz, sample_rate_);
  } else if (hp_enabled_) {
    // Switching on again starts from silence rather than from a stale history.
    highpass_.clear();
  }
  hp_enabled_ = settings.hp_enabled;

  clamp_enabled_ = settings.clamp_enabled;

  configure_voice(settings);
}

void SendChain::configure_voice(const SendChainSettings& settings) {
  bool created = false;
  if (settings.voice_enabled && !voice_enabled_) {
    if (!voice_) {
      voice_ = VoiceChanger::create();
      created = true;
    }
    voice_->start();
    voice_enabled_ = true;
  } else {
    voice_enabled_ = settings.voice_enabled;
    if (!voice_) {
      // Nothing reaches the engine until this chain owns a voice changer; the values are
      // remembered so that they are sent then.
      last_pitch_ = settings.pitch_semitones;
      last_formant_ = settings.formant_semitones;
      return;
    }
  }

  // A NaN never equals itself, so it is always sent (as 0).
  if (created || settings.pitch_semitones != last_pitch_ || settings.formant_semitones != last_formant_) {
    voice_->set_params(limit_voice_shift(settings.pitch_semitones), limit_voice_shift(settings.formant_semitones));
  }
  last_pitch_ = settings.pitch_semitones;
  last_formant_ = settings.formant_semitones;
}

void SendChain::process(std::span<float> block, double now_ms) {
  if (hp_enabled_ && !block.empty()) highpass_.filter(block);
  transient_.process(block);  // returns at once in mode 0
  if (denoise_enabled_) denoise_.process(block);
  if (voice_enabled_) voice_->process(block.data(), block.size());
  if (gate_enabled_) gate_.process(block, gate_params_, now_ms);
  if (clamp_enabled_ && !block.empty()) clamp_to_full_scale(block.data(), block.size());
}

std::optional<GateStateReport> SendChain::gate_state() const {
  if (!gate_enabled_) return std::nullopt;
  return report_gate_state(gate_, gate_params_);
}

std::optional<ClickFilterStateReport> SendChain::click_filter_state() const {
  return report_click_filter_state(transient_);
}

}  // namespace sonalith
