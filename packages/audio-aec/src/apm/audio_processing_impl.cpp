#include "audio_processing_impl.h"

#include <algorithm>
#include <cmath>

#include "audio_processing_builder.h"
#include "full_scale_sample.h"

namespace sonalith::apm {
namespace {

// Every stage after this one keeps running state: one NaN, infinity or absurd value from the
// caller must not stay in it for the rest of the call. Works in place as well.
void CopyFullScale(const float* src, float* dest) {
  for (size_t i = 0; i < AudioProcessingImpl::kFrameSize; ++i) {
    dest[i] = aec3::FullScaleSample(src[i]);
  }
}

}  // namespace

std::unique_ptr<AudioProcessing> AudioProcessingBuilder::Create(int* error) {
  auto factory = std::move(echo_control_factory_);
  if (!factory) factory = std::make_unique<EchoCanceller3Factory>();
  auto echo_control = factory->Create(AudioProcessingImpl::kSampleRateHz, 1, 1);
  if (!echo_control) {
    if (error != nullptr) *error = AudioProcessing::kBadParameterError;
    return nullptr;
  }
  if (error != nullptr) *error = AudioProcessing::kNoError;
  return std::make_unique<AudioProcessingImpl>(std::move(echo_control));
}

AudioProcessingImpl::AudioProcessingImpl(std::unique_ptr<EchoControl> echo_control)
    : echo_control_(std::move(echo_control)) {}

void AudioProcessingImpl::ApplyConfig(const Config& config) {
  config_ = config;
  noise_suppressor_.SetLevel(static_cast<int>(config.noise_suppression.level));
  if (config.gain_controller2.enabled && config.gain_controller2.adaptive_digital.enabled) {
    digital_gain_.Configure(config.gain_controller2.adaptive_digital);
  }
}

int AudioProcessingImpl::CheckStreams(const float* const* src, const StreamConfig& input_config,
                                      const StreamConfig& output_config, float* const* dest) {
  if (src == nullptr || dest == nullptr || src[0] == nullptr || dest[0] == nullptr) {
    return kNullPointerError;
  }
  if (input_config.sample_rate_hz() != kSampleRateHz ||
      output_config.sample_rate_hz() != kSampleRateHz) {
    return kBadSampleRateError;
  }
  if (input_config.num_channels() != 1 || output_config.num_channels() != 1) {
    return kBadNumberChannelsError;
  }
  return kNoError;
}

int AudioProcessingImpl::ProcessReverseStream(const float* const* src,
                                              const StreamConfig& input_config,
                                              const StreamConfig& output_config,
                                              float* const* dest) {
  if (int error = CheckStreams(src, input_config, output_config, dest); error != kNoError) {
    return error;
  }
  CopyFullScale(src[0], dest[0]);
  echo_control_->AnalyzeRender({dest[0], kFrameSize});
  return kNoError;
}

int AudioProcessingImpl::ProcessStream(const float* const* src, const StreamConfig& input_config,
                                       const StreamConfig& output_config, float* const* dest) {
  if (int error = CheckStreams(src, input_config, output_config, dest); error != kNoError) {
    return error;
  }
  CopyFullScale(src[0], dest[0]);
  std::span<float> frame(dest[0], kFrameSize);
  bool far_end_only = false;
  if (config_.echo_canceller.enabled) {
    echo_control_->ProcessCapture(frame, false);
    capture_processed_ = true;
    far_end_only = echo_control_->FarEndOnly();
  }
  if (config_.noise_suppression.enabled) noise_suppressor_.Process(frame);
  const auto& gc2 = config_.gain_controller2;
  if (gc2.enabled) {
    if (gc2.adaptive_digital.enabled) digital_gain_.Process(frame, far_end_only);
    if (gc2.fixed_digital.gain_db != 0.f) {
      const float gain = std::pow(10.f, gc2.fixed_digital.gain_db / 20.f);
      for (float& v : frame) v *= gain;
    }
    limiter_.Process(frame);
  }
  return kNoError;
}

AudioProcessingStats AudioProcessingImpl::GetStatistics() {
  AudioProcessingStats stats;
  if (!config_.echo_canceller.enabled || !capture_processed_) return stats;
  EchoControl::Metrics m = echo_control_->GetMetrics();
  stats.echo_return_loss = m.echo_return_loss;
  stats.echo_return_loss_enhancement = m.echo_return_loss_enhancement;
  if (m.delay_ms >= 0) stats.delay_ms = m.delay_ms;
  return stats;
}

}  // namespace sonalith::apm
