#pragma once

#include <memory>
#include <span>

#include "audio_processing.h"

namespace sonalith::apm {

// The echo stage of the module, replaceable through the builder's factory.
class EchoControl {
 public:
  struct Metrics {
    double echo_return_loss = 0.0;
    double echo_return_loss_enhancement = 0.0;
    int delay_ms = -1;  // negative while unknown
  };
  virtual ~EchoControl() = default;
  virtual void AnalyzeRender(std::span<const float> frame) = 0;
  virtual void ProcessCapture(std::span<float> frame, bool level_change) = 0;
  virtual Metrics GetMetrics() const = 0;
  // The far end was heard lately and the near end does not talk: what the capture still holds
  // is echo, which later stages must not take for the talker.
  virtual bool FarEndOnly() const = 0;
};

class EchoControlFactory {
 public:
  virtual ~EchoControlFactory() = default;
  // Null when the echo control cannot be built for these streams or this configuration.
  virtual std::unique_ptr<EchoControl> Create(int sample_rate_hz, int num_render_channels,
                                              int num_capture_channels) = 0;
};

// Builds our echo canceller from a configuration; refuses one that Validate would change.
class EchoCanceller3Factory : public EchoControlFactory {
 public:
  explicit EchoCanceller3Factory(const EchoCanceller3Config& config = {}) : config_(config) {}
  std::unique_ptr<EchoControl> Create(int sample_rate_hz, int num_render_channels,
                                      int num_capture_channels) override;

 private:
  EchoCanceller3Config config_;
};

}  // namespace sonalith::apm
