#pragma once

#include <span>

#include "gate/gate_decision.h"

namespace sonalith {

// The audio noise gate: one decision per block from the block's RMS, then a per-sample gain ramp
// towards open (1) or closed (0) that carries over between blocks.
struct Gate : GateDecisionState {
  double gain = 1.0;

  // Updates the state and scales `block` in place. An empty block changes nothing.
  void process(std::span<float> block, const GateParams& params, double now_ms);
};

// The gate's display state as the send chain reports it.
struct GateStateReport {
  bool open;
  double gain;
  double floor;
  double strength_db;            // as configured, not clamped
  std::optional<double> open_at; // only once a window has completed
};

GateStateReport report_gate_state(const Gate& gate, const GateParams& params);

}  // namespace sonalith
