#pragma once

#include <array>
#include <memory>

#include "adaptive_digital_gain.h"
#include "audio_processing.h"
#include "echo_control.h"
#include "noise_suppressor.h"

namespace sonalith::apm {

class AudioProcessingImpl : public AudioProcessing {
 public:
  static constexpr int kSampleRateHz = 48000;
  static constexpr size_t kFrameSize = 480;

  explicit AudioProcessingImpl(std::unique_ptr<EchoControl> echo_control);

  void ApplyConfig(const Config& config) override;
  int ProcessReverseStream(const float* const* src, const StreamConfig& input_config,
                           const StreamConfig& output_config, float* const* dest) override;
  int ProcessStream(const float* const* src, const StreamConfig& input_config,
                    const StreamConfig& output_config, float* const* dest) override;
  AudioProcessingStats GetStatistics() override;

 private:
  static int CheckStreams(const float* const* src, const StreamConfig& input_config,
                          const StreamConfig& output_config, float* const* dest);

  Config config_;
  std::unique_ptr<EchoControl> echo_control_;
  NoiseSuppressor noise_suppressor_;
  AdaptiveDigitalGain digital_gain_;
  Limiter limiter_;
  bool capture_processed_ = false;
};

}  // namespace sonalith::apm
