#include "backend_runner.h"

#include <chrono>
#include <cmath>
#include <variant>

#include "reference_canceller.h"
#include "standalone_canceller.h"

namespace aec_quality {

using namespace sonalith::aec;

std::unique_ptr<Canceller> MakeBackend(const std::string& name) {
  if (name == "standalone") {
    auto built = EchoCanceller::Create();
    if (auto* c = std::get_if<std::unique_ptr<EchoCanceller>>(&built)) return std::move(*c);
    return nullptr;
  }
  ProcessingConfig config;
  config.echo_cancellation = true;
  if (name == "reference") {
    config.auto_gain_control = false;
  } else if (name == "reference-default") {
    config.auto_gain_control = true;
    config.noise_suppression_level = NoiseSuppressionLevel::Moderate;
  } else {
    return nullptr;
  }
  auto built = ReferenceCanceller::Build(config, 0.f, 0.f);
  if (auto* c = std::get_if<std::unique_ptr<ReferenceCanceller>>(&built)) return std::move(*c);
  return nullptr;
}

RunOutput Run(Canceller& canceller, const std::vector<float>& far_end,
              const std::vector<float>& mic) {
  const size_t frame = canceller.frame_samples();
  RunOutput out;
  out.output.assign(mic.size(), 0.f);
  std::chrono::nanoseconds busy{0};
  size_t frames = 0;
  for (size_t i = 0; i + frame <= mic.size() && i + frame <= far_end.size(); i += frame) {
    auto start = std::chrono::steady_clock::now();
    canceller.handle_render({far_end.data() + i, frame});
    canceller.process_capture({mic.data() + i, frame}, {out.output.data() + i, frame});
    busy += std::chrono::steady_clock::now() - start;
    ++frames;
    auto m = canceller.metrics();
    out.delay_ms_per_frame.push_back(m.delay_ms ? static_cast<int>(*m.delay_ms) : -1);
    out.erle_db_per_frame.push_back(m.erle_db.value_or(NAN));
  }
  out.microseconds_per_frame =
      frames ? std::chrono::duration<double, std::micro>(busy).count() / frames : 0.0;
  return out;
}

}  // namespace aec_quality
