#pragma once

#include <cstdint>
#include <optional>

namespace sonalith::aec {

// The canceller's own estimates. erle_db is the enhancement of the linear filter alone:
// capture power over the power left after subtracting the filter's echo estimate. It does not
// count the residual-echo suppression, comfort noise, noise suppression or gain that follow,
// so in a reverberant room it can read a few dB while the output carries 25 dB less echo than
// the microphone; the quality tool and the demo print the whole output's echo reduction
// beside it.
struct AecMetrics {
  std::optional<double> erle_db;   // dB, linear filter only
  std::optional<double> erl_db;    // dB, aligned far end over capture
  std::optional<uint32_t> delay_ms;  // the echo delay the canceller aligns to
};

}  // namespace sonalith::aec
