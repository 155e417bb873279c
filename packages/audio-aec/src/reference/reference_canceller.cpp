#include "reference_canceller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apm_error_names.h"
#include "audio_processing_builder.h"
#include "echo_canceller_retune.h"
#include "processing_config_mapping.h"

namespace sonalith::aec {
namespace {

constexpr int kSampleRateHz = 48000;

// A NaN strength counts as 0: retuning from it would fill the configuration with NaN, which
// cannot be narrowed to the integer fields.
float ClampStrength(float s) {
  if (std::isnan(s)) return 0.f;
  return s < 0.f ? 0.f : (s > 1.f ? 1.f : s);
}

}  // namespace

ReferenceCanceller::TunedConfig ReferenceCanceller::TuneEchoCanceller(float s, float e) {
  s = ClampStrength(s);
  e = ClampStrength(e);
  TunedConfig tuned{aec3::EchoCanceller3Config(), false};
  RetuneForVoicePriority(tuned.config, s);
  if (e > 0.f) RetuneForEchoPath(tuned.config, e);
  tuned.clamped = !aec3::EchoCanceller3Config::Validate(&tuned.config);
  return tuned;
}

std::variant<std::unique_ptr<ReferenceCanceller>, AecError> ReferenceCanceller::Build(
    const ProcessingConfig& config, float s, float e) {
  apm::AudioProcessingBuilder builder;
  if (s > 0.f || e > 0.f) {
    TunedConfig tuned = TuneEchoCanceller(s, e);
    if (tuned.clamped) {
      std::fprintf(stderr, "[aec] voice-priority config at strength %.2f was clamped by validate()\n",
                   static_cast<double>(ClampStrength(s)));
    }
    builder.SetEchoControlFactory(std::make_unique<apm::EchoCanceller3Factory>(tuned.config));
  }
  int error = apm::AudioProcessing::kNoError;
  std::unique_ptr<apm::AudioProcessing> processor = builder.Create(&error);
  if (error == apm::AudioProcessing::kNoError && !processor) {
    error = apm::AudioProcessing::kNullPointerError;
  }
  if (error != apm::AudioProcessing::kNoError) return AecError::Build(ApmErrorName(error));
  processor->ApplyConfig(MapProcessingConfig(config));
  return std::unique_ptr<ReferenceCanceller>(new ReferenceCanceller(std::move(processor)));
}

ReferenceCanceller::ReferenceCanceller(std::unique_ptr<apm::AudioProcessing> processor)
    : processor_(std::move(processor)) {}

bool ReferenceCanceller::set_processing(const ProcessingConfig& config) {
  processor_->ApplyConfig(MapProcessingConfig(config));
  return true;
}

AecStatus ReferenceCanceller::handle_render(std::span<const float> frame) {
  if (frame.size() != kFrameSamples) {
    return AecError::FrameLength(kFrameSamples, static_cast<uint32_t>(frame.size()));
  }
  std::copy(frame.begin(), frame.end(), scratch_.begin());
  float* channels[] = {scratch_.data()};
  const apm::StreamConfig stream(kSampleRateHz, 1);
  int code = processor_->ProcessReverseStream(channels, stream, stream, channels);
  if (code != apm::AudioProcessing::kNoError) return AecError::Process(ApmErrorName(code));
  return std::nullopt;
}

AecStatus ReferenceCanceller::process_capture(std::span<const float> input,
                                              std::span<float> output) {
  if (input.size() != kFrameSamples) {
    return AecError::FrameLength(kFrameSamples, static_cast<uint32_t>(input.size()));
  }
  if (output.size() != kFrameSamples) {
    return AecError::FrameLength(kFrameSamples, static_cast<uint32_t>(output.size()));
  }
  std::copy(input.begin(), input.end(), output.begin());
  float* channels[] = {output.data()};
  const apm::StreamConfig stream(kSampleRateHz, 1);
  int code = processor_->ProcessStream(channels, stream, stream, channels);
  if (code != apm::AudioProcessing::kNoError) return AecError::Process(ApmErrorName(code));
  return std::nullopt;
}

AecMetrics ReferenceCanceller::metrics() const {
  apm::AudioProcessingStats stats = processor_->GetStatistics();
  AecMetrics out;
  out.erle_db = stats.echo_return_loss_enhancement;
  out.erl_db = stats.echo_return_loss;
  if (stats.delay_ms && *stats.delay_ms >= 0) out.delay_ms = static_cast<uint32_t>(*stats.delay_ms);
  return out;
}

}  // namespace sonalith::aec
