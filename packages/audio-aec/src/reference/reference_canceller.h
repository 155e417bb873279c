#pragma once

#include <array>
#include <memory>
#include <variant>

#include "audio_processing.h"
#include "canceller.h"
#include "echo_canceller3_config.h"

namespace sonalith::aec {

// The default backend: the audio-processing module on one 48 kHz mono stream, with echo
// cancellation, noise suppression and adaptive digital gain as configured.
class ReferenceCanceller : public Canceller {
 public:
  static constexpr uint32_t kFrameSamples = 480;

  // voice_priority and echo_path retune the echo canceller when either is above 0.
  static std::variant<std::unique_ptr<ReferenceCanceller>, AecError> Build(
      const ProcessingConfig& config, float voice_priority, float echo_path);

  // The echo canceller configuration that Build uses for these strengths, validated, and
  // whether validation had to clamp it. Only meaningful when a strength is above 0.
  struct TunedConfig {
    aec3::EchoCanceller3Config config;
    bool clamped;
  };
  static TunedConfig TuneEchoCanceller(float voice_priority, float echo_path);

  uint32_t frame_samples() const override { return kFrameSamples; }
  AecStatus handle_render(std::span<const float> frame) override;
  AecStatus process_capture(std::span<const float> input, std::span<float> output) override;
  const char* name() const override { return "webrtc-aec3-reference"; }
  AecMetrics metrics() const override;
  bool set_processing(const ProcessingConfig& config) override;

 private:
  explicit ReferenceCanceller(std::unique_ptr<apm::AudioProcessing> processor);

  std::unique_ptr<apm::AudioProcessing> processor_;
  std::array<float, kFrameSamples> scratch_{};
};

}  // namespace sonalith::aec
