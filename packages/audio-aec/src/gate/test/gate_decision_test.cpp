#include "gate/gate_decision.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sonalith {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const GateParams kDefaults{0.002, 200.0, 12.0};

// A gate past learning with the floor at `floor` and the window started at 0.
GateDecisionState learned(double floor, bool open, bool latched) {
  GateDecisionState s;
  s.window_start = 0.0;
  s.prev_min = floor;
  s.cur_min = floor;
  s.floor = floor;
  s.open = open;
  s.latched = latched;
  return s;
}

TEST(GateDecision, FirstDecisionLearnsAndStaysOpen) {
  struct Case { double level; double floor; };
  for (const Case c : {Case{0.01, 0.01}, Case{0.0001, 0.0005}}) {
    for (double t : {0.0, 123456.5, -40.0}) {
      const GateDecisionState s = decide_gate(GateDecisionState{}, kDefaults, c.level, t);
      EXPECT_TRUE(s.open);
      EXPECT_FALSE(s.latched);
      EXPECT_EQ(s.floor, c.floor);
      EXPECT_EQ(s.window_start, t);
      EXPECT_EQ(s.prev_min, kInf);
      EXPECT_FALSE(s.below_since.has_value());
    }
  }
}

TEST(GateDecision, LearningKeepsLatchedAndClearsHold) {
  GateDecisionState s;
  s.latched = true;
  s.open = false;
  s.below_since = 5.0;
  s = decide_gate(s, kDefaults, 0.0, 10.0);
  EXPECT_TRUE(s.open);
  EXPECT_TRUE(s.latched);
  EXPECT_FALSE(s.below_since.has_value());
}

TEST(GateDecision, WindowRollsOnlyAtOrAfter1500ms) {
  const GateDecisionState first = decide_gate(GateDecisionState{}, kDefaults, 0.003, 1000.0);
  const GateDecisionState early = decide_gate(first, kDefaults, 0.004, 2499.9);
  EXPECT_EQ(early.prev_min, kInf);
  EXPECT_EQ(early.cur_min, 0.003);
  EXPECT_EQ(early.window_start, 1000.0);

  const GateDecisionState rolled = decide_gate(first, kDefaults, 0.004, 2500.0);
  EXPECT_EQ(rolled.prev_min, 0.003);
  EXPECT_EQ(rolled.cur_min, 0.004);
  EXPECT_EQ(rolled.window_start, 2500.0);
  EXPECT_EQ(rolled.floor, 0.003);
}

TEST(GateDecision, NextWindowStartsAtTheRollingCallNotAtTheBoundary) {
  struct Step { double t; double level; double window_start; double prev_min; double floor; };
  const std::vector<Step> steps{
      {0.0, 0.001, 0.0, kInf, 0.001},
      {1600.0, 0.004, 1600.0, 0.001, 0.001},  // rolls late: the next window starts here
      {3099.0, 0.003, 1600.0, 0.001, 0.001},  // 1499 ms into it: no roll
      {3100.0, 0.004, 3100.0, 0.003, 0.003},  // the quieter past is forgotten
      {4600.0, 0.006, 4600.0, 0.004, 0.004},
      {4700.0, 0.0001, 4600.0, 0.004, 0.0005},  // a quieter block drops the floor at once
  };
  GateDecisionState s;
  for (const Step& step : steps) {
    s = decide_gate(s, kDefaults, step.level, step.t);
    SCOPED_TRACE(step.t);
    EXPECT_EQ(s.window_start, step.window_start);
    EXPECT_EQ(s.prev_min, step.prev_min);
    EXPECT_EQ(s.floor, step.floor);
  }
}

TEST(GateDecision, OpenAndCloseThresholds) {
  struct Case { double floor; double strength_db; double min_threshold; double open_at; double close_at; };
  const double k12 = std::pow(10.0, 12.0 / 20.0);
  const std::vector<Case> cases{
      {0.0005, 12.0, 0.002, 0.002, 0.001},
      {0.0025, 12.0, 0.002, 0.0025 * k12, 0.5 * (0.0025 * k12)},
      {0.01, 36.0, 0.002, 0.04, 0.02},                  // capped at 4 * floor
      {0.001, 36.0, 0.002, 0.01, 0.005},               // capped at 0.01
      {0.0005, 12.0, 0.003, 0.003, 0.0015},            // the minimum threshold
      {0.0005, 12.0, 0.0001, 0.002, 0.001},            // never below 0.002
      {0.0005, 12.0, kNaN, 0.002, 0.001},              // a NaN minimum is ignored
      {0.004, 6.0, 0.002, 0.004 * std::pow(10.0, 0.3), std::sqrt(2.0) * 0.004},
      {0.004, 3.0, 0.002, 0.004 * std::pow(10.0, 0.3), std::sqrt(2.0) * 0.004},  // 3 dB acts as 6
      {0.0005, 50.0, 0.002, 0.01, 0.005},              // 50 dB acts as 36 dB
      {0.0005, kNaN, 0.002, 0.01, 0.005},              // NaN strength: the cap alone
      {0.004, 0.0, 0.002, 0.004 * std::pow(10.0, 0.3), std::sqrt(2.0) * 0.004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.floor << " " << c.strength_db << " " << c.min_threshold);
    const double open_at = gate_open_threshold(c.floor, {c.min_threshold, 200.0, c.strength_db});
    EXPECT_DOUBLE_EQ(open_at, c.open_at);
    EXPECT_DOUBLE_EQ(gate_close_threshold(open_at, c.floor), c.close_at);
  }
}

TEST(GateDecision, StrictThresholdsAndNaNLevels) {
  struct Case { bool open; bool latched; double level; bool expect_open; bool expect_latched; bool hold_started; };
  const std::vector<Case> cases{
      {false, false, 0.002, false, false, true},         // equal to openAt: stays closed
      {false, false, 0.0020000001, true, true, false},   // above it: opens and latches
      {false, false, 0.0015, false, false, true},        // above closeAt only: a closed gate stays closed
      {true, true, 0.001, true, true, true},             // equal to closeAt: the hold starts
      {true, true, 0.0015, true, true, false},           // above closeAt keeps an open latched gate
      {true, false, 0.0015, true, false, true},          // but not an open unlatched one
      {true, true, kNaN, true, true, true},              // NaN passes no test
      {false, false, kNaN, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open << c.latched << " " << c.level);
    const GateDecisionState s = decide_gate(learned(0.0005, c.open, c.latched), kDefaults, c.level, 100.0);
    EXPECT_EQ(s.open, c.expect_open);
    EXPECT_EQ(s.latched, c.expect_latched);
    EXPECT_EQ(s.below_since.has_value(), c.hold_started);
    EXPECT_EQ(s.floor, 0.0005);  // a NaN level leaves the minima alone
  }
}

TEST(GateDecision, HoldRunsFromTheFirstQuietCall) {
  struct Step { double t; double level; bool open; bool latched; std::optional<double> below_since; };
  const double quiet = 0.0005;
  const double between = 0.0015;  // above closeAt 0.001, below openAt 0.002
  const std::vector<std::vector<Step>> scenarios{
      {{1000.0, quiet, true, true, 1000.0},
       {1199.9, quiet, true, true, 1000.0},
       {1200.0, quiet, false, false, 1000.0},
       {1300.0, between, false, false, 1000.0},  // closed: only openAt reopens
       {1400.0, 0.003, true, true, std::nullopt}},
      {{1000.0, quiet, true, true, 1000.0},
       {1150.0, between, true, true, std::nullopt},  // a loud call clears the hold
       {1250.0, quiet, true, true, 1250.0},          // and a later fall starts it afresh
       {1449.0, quiet, true, true, 1250.0},
       {1450.0, quiet, false, false, 1250.0}},
  };
  for (const auto& scenario : scenarios) {
    GateDecisionState s = learned(0.0005, true, true);
    for (const Step& step : scenario) {
      SCOPED_TRACE(step.t);
      s = decide_gate(s, kDefaults, step.level, step.t);
      EXPECT_EQ(s.open, step.open);
      EXPECT_EQ(s.latched, step.latched);
      EXPECT_EQ(s.below_since, step.below_since);
    }
  }
}

TEST(GateDecision, InitiallyOpenGateClosesAfterLearningWithoutLoudLevel) {
  GateDecisionState s = decide_gate(GateDecisionState{}, kDefaults, 0.0015, 0.0);
  s = decide_gate(s, kDefaults, 0.0015, 1500.0);  // learning ends; not latched
  EXPECT_TRUE(s.open);
  EXPECT_FALSE(s.latched);
  EXPECT_EQ(s.below_since, 1500.0);
  s = decide_gate(s, kDefaults, 0.0015, 1700.0);
  EXPECT_FALSE(s.open);
}

TEST(GateDecision, LeavesTheGivenStateUnchanged) {
  const GateDecisionState before = learned(0.0005, true, true);
  const GateDecisionState copy = before;
  (void)decide_gate(before, kDefaults, 0.5, 2000.0);
  EXPECT_EQ(before.window_start, copy.window_start);
  EXPECT_EQ(before.cur_min, copy.cur_min);
  EXPECT_EQ(before.below_since, copy.below_since);
}

}  // namespace
}  // namespace sonalith
