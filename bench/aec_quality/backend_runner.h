#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canceller.h"

namespace aec_quality {

struct RunOutput {
  std::vector<float> output;
  std::vector<int> delay_ms_per_frame;  // -1 where no delay was reported
  std::vector<double> erle_db_per_frame;  // NaN where none was reported
  double microseconds_per_frame = 0.0;
};

// "standalone", "reference" (echo cancellation only, so that gain control does not colour
// the echo measurements) or "reference-default" (the node's starting configuration).
std::unique_ptr<sonalith::aec::Canceller> MakeBackend(const std::string& name);

RunOutput Run(sonalith::aec::Canceller& canceller, const std::vector<float>& far_end,
              const std::vector<float>& mic);

}  // namespace aec_quality
