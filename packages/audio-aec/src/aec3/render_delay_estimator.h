#pragma once

#include <array>
#include <optional>

#include "aec3_constants.h"
#include "decimator.h"
#include "echo_canceller3_config.h"
#include "matched_filter.h"

namespace sonalith::aec3 {

// Estimates the delay from the render signal to its echo in the capture signal, up to a little
// over 500 ms, from the matched filter's peak. A candidate is taken once it has repeated for
// the configured number of blocks; a smaller number suffices before the first estimate.
class RenderDelayEstimator {
 public:
  explicit RenderDelayEstimator(const EchoCanceller3Config& config);

  // One block of render and capture of the same moment, both kBlockSize long.
  void Update(const float* render_block, const float* capture_block, bool render_active);

  // Estimated delay in samples at 48 kHz; absent until a delay has been found.
  std::optional<float> delay_samples() const { return delay_samples_; }

 private:
  static constexpr size_t kDecimatedBlock = kBlockSize / Decimator::kFactor;

  const EchoCanceller3Config::Delay config_;
  Decimator render_decimator_;
  Decimator capture_decimator_;
  MatchedFilter filter_;
  std::array<float, kDecimatedBlock> render_decimated_{};
  std::array<float, kDecimatedBlock> capture_decimated_{};
  float candidate_ = -1.f;
  int repeats_ = 0;
  std::optional<float> delay_samples_;
};

}  // namespace sonalith::aec3
