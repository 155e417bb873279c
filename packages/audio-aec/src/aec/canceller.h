#pragma once

#include <cstdint>
#include <span>

#include "aec_error.h"
#include "aec_metrics.h"
#include "processing_config.h"

namespace sonalith::aec {

// An echo canceller backend driven in frames of frame_samples() samples.
class Canceller {
 public:
  virtual ~Canceller() = default;
  virtual uint32_t frame_samples() const = 0;
  virtual AecStatus handle_render(std::span<const float> frame) = 0;
  virtual AecStatus process_capture(std::span<const float> input, std::span<float> output) = 0;
  virtual const char* name() const = 0;
  virtual AecMetrics metrics() const = 0;
  // Whether the configuration was applied; backends without processing switches ignore it.
  virtual bool set_processing(const ProcessingConfig&) { return false; }
};

}  // namespace sonalith::aec
