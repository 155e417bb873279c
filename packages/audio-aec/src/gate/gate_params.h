#pragma once

namespace sonalith {

// Parameters passed with every gate call; the gate itself does not keep them.
struct GateParams {
  double min_threshold = 0.002;  // lower bound of the open threshold (linear level)
  double hold_ms = 200.0;        // how long an open gate waits below threshold before closing
  double strength_db = 12.0;     // open threshold above the learned floor
};

}  // namespace sonalith
