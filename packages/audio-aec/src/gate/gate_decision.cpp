#include "gate/gate_decision.h"

#include <cmath>
#include <numbers>

namespace sonalith {
namespace {

// The strength in force is limited to this range; a NaN strength stays NaN.
constexpr double kStrengthMinDb = 6.0;
constexpr double kStrengthMaxDb = 36.0;
// The open threshold never exceeds the larger of these (a multiple of the floor, an absolute
// level), and never falls below the absolute minimum.
constexpr double kOpenCapFloorFactor = 4.0;
constexpr double kOpenCapLevel = 0.01;
constexpr double kOpenMinLevel = 0.002;

// IEEE minNum/maxNum: a NaN operand yields the other one.
double min_num(double a, double b) { return std::fmin(a, b); }
double max_num(double a, double b) { return std::fmax(a, b); }

}  // namespace

double gate_open_threshold(double floor, const GateParams& params) {
  double strength = params.strength_db;
  if (strength < kStrengthMinDb) strength = kStrengthMinDb;
  if (strength > kStrengthMaxDb) strength = kStrengthMaxDb;
  const double k = std::pow(10.0, strength / 20.0);
  const double capped = min_num(floor * k, max_num(kOpenCapFloorFactor * floor, kOpenCapLevel));
  return max_num(max_num(capped, params.min_threshold), kOpenMinLevel);
}

double gate_close_threshold(double open_at, double floor) {
  return max_num(0.5 * open_at, std::numbers::sqrt2 * floor);
}

GateDecisionState decide_gate(const GateDecisionState& previous, const GateParams& params,
                              double level, double now_ms) {
  GateDecisionState next = previous;

  // A window rolls only when a call arrives; the next one starts at that call's time.
  const double window_start = previous.window_start.value_or(now_ms);
  if (now_ms - window_start >= kGateWindowMs) {
    next.prev_min = min_num(previous.cur_min, level);
    next.cur_min = level;
    next.window_start = now_ms;
  } else {
    next.cur_min = min_num(previous.cur_min, level);
    next.window_start = window_start;
  }
  next.floor = max_num(min_num(next.prev_min, next.cur_min), kGateFloorMin);

  // Until one window has completed the floor is unknown: hold the gate open.
  if (std::isinf(next.prev_min)) {
    next.open = true;
    next.below_since.reset();
    return next;
  }

  const double open_at = gate_open_threshold(next.floor, params);
  const bool above_threshold_in_force =
      level > open_at ||
      (previous.open && previous.latched && level > gate_close_threshold(open_at, next.floor));
  if (above_threshold_in_force) {
    next.open = true;
    next.latched = true;
    next.below_since.reset();
    return next;
  }

  const double since = previous.below_since.value_or(now_ms);
  next.below_since = since;
  next.open = (now_ms - since < params.hold_ms) ? previous.open : false;
  next.latched = next.open && previous.latched;
  return next;
}

}  // namespace sonalith
