#pragma once

#include <limits>
#include <optional>

#include "gate/gate_params.h"

namespace sonalith {

// Opening, holding and floor learning of the adaptive noise gate, without any audio. Levels are
// linear amplitudes (full scale 1.0); times are the caller's milliseconds, only differences count.
struct GateDecisionState {
  std::optional<double> below_since;   // start of the hold: level at or below the threshold in force
  std::optional<double> window_start;  // start of the current minimum window
  double cur_min = std::numeric_limits<double>::infinity();   // quietest level of this window
  double prev_min = std::numeric_limits<double>::infinity();  // of the last completed one
  double floor = 0.0005;                                      // noise-floor estimate
  bool open = true;
  bool latched = false;  // opened by a level above a threshold and not closed since
};

inline constexpr double kGateWindowMs = 1500.0;
inline constexpr double kGateFloorMin = 0.0005;

// The threshold a level must exceed to open the gate, for a learned floor.
double gate_open_threshold(double floor, const GateParams& params);

// The threshold an open, latched gate must stay above to remain open.
double gate_close_threshold(double open_at, double floor);

// Returns the state after one decision on `level` at `now_ms`; `previous` is left unchanged.
GateDecisionState decide_gate(const GateDecisionState& previous, const GateParams& params,
                              double level, double now_ms);

}  // namespace sonalith
