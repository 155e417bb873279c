#include "processing_config_mapping.h"

#include <algorithm>

namespace sonalith::aec {
namespace {

constexpr AgcSettings kDefaultAgc = {5.f, 50.f, 15.f, 6.f};
constexpr float kMinHeadroomDb = 1.f, kMaxHeadroomDb = 20.f;
constexpr float kMinMaxGainDb = 0.f, kMaxMaxGainDb = 60.f;
constexpr float kMinInitialGainDb = 0.f, kMaxInitialGainDb = 40.f;
constexpr float kMinRampDbPerSec = 1.f, kMaxRampDbPerSec = 30.f;
constexpr float kMaxOutputNoiseLevelDbfs = -50.f;
constexpr int kProcessingRateHz = 48000;

}  // namespace

apm::AudioProcessing::Config MapProcessingConfig(const ProcessingConfig& config) {
  using Config = apm::AudioProcessing::Config;
  Config out;
  out.pipeline.maximum_internal_processing_rate = kProcessingRateHz;
  out.pipeline.multi_channel_render = false;
  out.pipeline.multi_channel_capture = false;
  out.pipeline.capture_downmix_method = Config::Pipeline::DownmixMethod::kAverageChannels;
  out.pre_amplifier.enabled = false;
  out.capture_level_adjustment.enabled = false;
  out.capture_level_adjustment.analog_mic_gain_emulation.enabled = false;
  out.high_pass_filter.enabled = false;

  out.echo_canceller.enabled = config.echo_cancellation;
  out.echo_canceller.mobile_mode = false;
  out.echo_canceller.export_linear_aec_output = false;
  out.echo_canceller.enforce_high_pass_filtering = false;

  out.noise_suppression.enabled = config.noise_suppression_level.has_value();
  if (config.noise_suppression_level) {
    out.noise_suppression.level =
        static_cast<Config::NoiseSuppression::Level>(*config.noise_suppression_level);
  }
  out.noise_suppression.analyze_linear_aec_output_when_available = false;
  out.transient_suppression.enabled = false;
  out.gain_controller1.enabled = false;

  const AgcSettings agc = config.agc.value_or(kDefaultAgc);
  auto& gc2 = out.gain_controller2;
  gc2.enabled = config.auto_gain_control;
  gc2.input_volume_controller.enabled = false;
  gc2.adaptive_digital.enabled = config.auto_gain_control;
  gc2.adaptive_digital.headroom_db = std::clamp(agc.target_headroom_db, kMinHeadroomDb, kMaxHeadroomDb);
  gc2.adaptive_digital.max_gain_db = std::clamp(agc.max_gain_db, kMinMaxGainDb, kMaxMaxGainDb);
  gc2.adaptive_digital.initial_gain_db =
      std::clamp(agc.initial_gain_db, kMinInitialGainDb, kMaxInitialGainDb);
  gc2.adaptive_digital.max_gain_change_db_per_second =
      std::clamp(agc.gain_ramp_db_per_sec, kMinRampDbPerSec, kMaxRampDbPerSec);
  gc2.adaptive_digital.max_output_noise_level_dbfs = kMaxOutputNoiseLevelDbfs;
  gc2.fixed_digital.gain_db = 0.f;
  return out;
}

}  // namespace sonalith::aec
