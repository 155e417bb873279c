#include "standalone_canceller.h"

namespace sonalith::aec {

std::variant<std::unique_ptr<EchoCanceller>, AecError> EchoCanceller::Create() {
  aec3::EchoCanceller::Params params;  // 48 kHz mono, default configuration, no delay hint
  params.high_pass_filter = true;
  params.noise_suppression = false;
  params.gain_control = false;
  const char* error = "echo canceller could not be created";
  auto canceller = aec3::EchoCanceller::Create(params, &error);
  if (!canceller) return AecError::Build(error);
  return std::unique_ptr<EchoCanceller>(new EchoCanceller(std::move(canceller)));
}

EchoCanceller::EchoCanceller(std::unique_ptr<aec3::EchoCanceller> canceller)
    : canceller_(std::move(canceller)),
      frame_samples_(static_cast<uint32_t>(canceller_->frame_size())) {}

AecStatus EchoCanceller::handle_render(std::span<const float> frame) {
  if (frame.size() != frame_samples_) {
    return AecError::FrameLength(frame_samples_, static_cast<uint32_t>(frame.size()));
  }
  if (auto status = canceller_->HandleRender(frame); !status.ok()) {
    return AecError::Process(status.error);
  }
  return std::nullopt;
}

AecStatus EchoCanceller::process_capture(std::span<const float> input, std::span<float> output) {
  if (input.size() != frame_samples_) {
    return AecError::FrameLength(frame_samples_, static_cast<uint32_t>(input.size()));
  }
  aec3::EchoCanceller::Metrics m;
  if (auto status = canceller_->ProcessCapture(input, false, output, &m); !status.ok()) {
    return AecError::Process(status.error);
  }
  last_metrics_ = LastMetrics{m.echo_return_loss, m.echo_return_loss_enhancement, m.delay_ms};
  return std::nullopt;
}

AecMetrics EchoCanceller::metrics() const {
  AecMetrics out;
  if (!last_metrics_) return out;
  out.erle_db = last_metrics_->erle_db;
  out.erl_db = last_metrics_->erl_db;
  if (last_metrics_->delay_ms >= 0) out.delay_ms = static_cast<uint32_t>(last_metrics_->delay_ms);
  return out;
}

}  // namespace sonalith::aec
