#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "canceller.h"
#include "echo_canceller.h"

namespace sonalith::aec {

// The standalone backend: our echo canceller on its own, with its capture high-pass, no noise
// suppression and no gain control. It takes no tuning.
class EchoCanceller : public Canceller {
 public:
  static std::variant<std::unique_ptr<EchoCanceller>, AecError> Create();

  uint32_t frame_samples() const override { return frame_samples_; }
  AecStatus handle_render(std::span<const float> frame) override;
  AecStatus process_capture(std::span<const float> input, std::span<float> output) override;
  const char* name() const override { return "aec3-standalone"; }
  AecMetrics metrics() const override;

 private:
  struct LastMetrics {
    double erl_db;
    double erle_db;
    int32_t delay_ms;
  };

  explicit EchoCanceller(std::unique_ptr<aec3::EchoCanceller> canceller);

  std::unique_ptr<aec3::EchoCanceller> canceller_;
  uint32_t frame_samples_;
  std::optional<LastMetrics> last_metrics_;
};

}  // namespace sonalith::aec
