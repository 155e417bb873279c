#include "gate/gate.h"

#include <cmath>

namespace sonalith {
namespace {

// Fraction of the remaining distance to the target gain closed per sample (about 50 samples to
// 63 %, independent of the sample rate).
constexpr double kGainRampPerSample = 0.02;

double block_rms(std::span<const float> block) {
  double sum = 0.0;
  for (const float sample : block) {
    const double x = sample;
    sum += x * x;
  }
  return std::sqrt(sum / static_cast<double>(block.size()));
}

}  // namespace

void Gate::process(std::span<float> block, const GateParams& params, double now_ms) {
  if (block.empty()) return;
  const double level = block_rms(block);
  static_cast<GateDecisionState&>(*this) = decide_gate(*this, params, level, now_ms);

  const double target = open ? 1.0 : 0.0;
  for (float& sample : block) {
    gain = gain + (target - gain) * kGainRampPerSample;
    sample = static_cast<float>(gain * static_cast<double>(sample));
  }
}

GateStateReport report_gate_state(const Gate& gate, const GateParams& params) {
  GateStateReport report{gate.open, gate.gain, gate.floor, params.strength_db, std::nullopt};
  if (std::isfinite(gate.prev_min)) report.open_at = gate_open_threshold(gate.floor, params);
  return report;
}

}  // namespace sonalith
