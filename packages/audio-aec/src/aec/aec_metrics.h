#pragma once

#include <cstdint>
#include <optional>

namespace sonalith::aec {

struct AecMetrics {
  std::optional<double> erle_db;
  std::optional<double> erl_db;
  std::optional<uint32_t> delay_ms;
};

}  // namespace sonalith::aec
