#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "echo_canceller3_config.h"

namespace sonalith::apm {

using aec3::EchoCanceller3Config;

// Layout of one stream: rate and channel count; a frame is 10 ms.
class StreamConfig {
 public:
  StreamConfig(int sample_rate_hz = 0, size_t num_channels = 1)
      : sample_rate_hz_(sample_rate_hz), num_channels_(num_channels) {}
  int sample_rate_hz() const { return sample_rate_hz_; }
  size_t num_channels() const { return num_channels_; }
  size_t num_frames() const { return static_cast<size_t>(sample_rate_hz_ / 100); }

 private:
  int sample_rate_hz_;
  size_t num_channels_;
};

struct AudioProcessingStats {
  std::optional<double> echo_return_loss;
  std::optional<double> echo_return_loss_enhancement;
  std::optional<int32_t> delay_ms;
};

// The audio-processing module: a render stream analysed for echo, and a capture stream run
// through echo cancellation, noise suppression and adaptive digital gain with a limiter. This
// module serves 48 kHz mono streams; components it does not have are ignored when configured.
class AudioProcessing {
 public:
  enum Error {
    kNoError = 0,
    kUnspecifiedError = -1,
    kCreationFailedError = -2,
    kUnsupportedComponentError = -3,
    kUnsupportedFunctionError = -4,
    kNullPointerError = -5,
    kBadParameterError = -6,
    kBadSampleRateError = -7,
    kBadDataLengthError = -8,
    kBadNumberChannelsError = -9,
    kFileError = -10,
    kStreamParameterNotSetError = -11,
    kNotEnabledError = -12,
  };

  struct Config {
    struct Pipeline {
      enum class DownmixMethod { kAverageChannels, kUseFirstChannel };
      int maximum_internal_processing_rate = 48000;
      bool multi_channel_render = false;
      bool multi_channel_capture = false;
      DownmixMethod capture_downmix_method = DownmixMethod::kAverageChannels;
    } pipeline;

    struct PreAmplifier {
      bool enabled = false;
      float fixed_gain_factor = 1.f;
    } pre_amplifier;

    struct CaptureLevelAdjustment {
      bool enabled = false;
      float pre_gain_factor = 1.f;
      float post_gain_factor = 1.f;
      struct AnalogMicGainEmulation {
        bool enabled = false;
        int initial_level = 255;
      } analog_mic_gain_emulation;
    } capture_level_adjustment;

    struct HighPassFilter {
      bool enabled = false;
      bool apply_in_full_band = true;
    } high_pass_filter;

    struct EchoCanceller {
      bool enabled = false;
      bool mobile_mode = false;
      bool export_linear_aec_output = false;
      bool enforce_high_pass_filtering = true;
    } echo_canceller;

    struct NoiseSuppression {
      enum Level { kLow, kModerate, kHigh, kVeryHigh };
      bool enabled = false;
      Level level = kModerate;
      bool analyze_linear_aec_output_when_available = false;
    } noise_suppression;

    struct TransientSuppression {
      bool enabled = false;
    } transient_suppression;

    struct GainController1 {
      bool enabled = false;
    } gain_controller1;

    struct GainController2 {
      bool enabled = false;
      struct InputVolumeController {
        bool enabled = false;
      } input_volume_controller;
      struct AdaptiveDigital {
        bool enabled = false;
        float headroom_db = 6.f;
        float max_gain_db = 30.f;
        float initial_gain_db = 8.f;
        float max_gain_change_db_per_second = 3.f;
        float max_output_noise_level_dbfs = -50.f;
      } adaptive_digital;
      struct FixedDigital {
        float gain_db = 0.f;
      } fixed_digital;
    } gain_controller2;
  };

  virtual ~AudioProcessing() = default;

  // Replaces the whole configuration; adaptive state (echo filters, delay, gains) is kept.
  virtual void ApplyConfig(const Config& config) = 0;
  // One 10 ms frame of the far end, processed in place in dest (which may equal src).
  virtual int ProcessReverseStream(const float* const* src, const StreamConfig& input_config,
                                   const StreamConfig& output_config, float* const* dest) = 0;
  // One 10 ms capture frame.
  virtual int ProcessStream(const float* const* src, const StreamConfig& input_config,
                            const StreamConfig& output_config, float* const* dest) = 0;
  virtual AudioProcessingStats GetStatistics() = 0;
};

}  // namespace sonalith::apm
