#include <vector>

#include "echo_canceller.h"
#include "echo_control.h"

namespace sonalith::apm {
namespace {

class EchoCanceller3Control : public EchoControl {
 public:
  explicit EchoCanceller3Control(std::unique_ptr<aec3::EchoCanceller> canceller)
      : canceller_(std::move(canceller)), output_(canceller_->frame_size()) {}

  void AnalyzeRender(std::span<const float> frame) override { canceller_->HandleRender(frame); }

  void ProcessCapture(std::span<float> frame, bool level_change) override {
    if (canceller_->ProcessCapture(frame, level_change, output_, &metrics_).ok()) {
      std::copy(output_.begin(), output_.end(), frame.begin());
    }
  }

  bool FarEndOnly() const override { return canceller_->far_end_only(); }

  Metrics GetMetrics() const override {
    return {metrics_.echo_return_loss, metrics_.echo_return_loss_enhancement, metrics_.delay_ms};
  }

 private:
  std::unique_ptr<aec3::EchoCanceller> canceller_;
  std::vector<float> output_;
  aec3::EchoCanceller::Metrics metrics_;
};

}  // namespace

std::unique_ptr<EchoControl> EchoCanceller3Factory::Create(int sample_rate_hz,
                                                           int num_render_channels,
                                                           int num_capture_channels) {
  aec3::EchoCanceller::Params params;
  params.capture_rate_hz = sample_rate_hz;
  params.render_rate_hz = sample_rate_hz;
  params.render_channels = num_render_channels;
  params.capture_channels = num_capture_channels;
  params.config = config_;
  auto canceller = aec3::EchoCanceller::Create(params, nullptr);
  if (!canceller) return nullptr;
  return std::make_unique<EchoCanceller3Control>(std::move(canceller));
}

}  // namespace sonalith::apm
