#include "gate/gate.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace sonalith {
namespace {

const GateParams kDefaults{0.002, 200.0, 12.0};
// Relative precision of a sample rounded to f32.
constexpr double kFloatPrecision = 1.2e-7;

TEST(Gate, EmptyBlockChangesNothing) {
  Gate gate;
  std::vector<float> empty;
  gate.process(empty, kDefaults, 5000.0);
  EXPECT_FALSE(gate.window_start.has_value());
  EXPECT_EQ(gate.cur_min, std::numeric_limits<double>::infinity());
  EXPECT_EQ(gate.gain, 1.0);
}

TEST(Gate, DecidesOnTheBlockRms) {
  struct Case { std::vector<float> block; double rms; };
  const std::vector<Case> cases{
      {{0.5f, -0.5f, 0.5f, -0.5f}, 0.5},
      {{1.0f, 0.0f, 0.0f, 0.0f}, 0.5},
      {{0.03f}, static_cast<double>(0.03f)},
      {{3e-4f, -4e-4f}, std::sqrt((static_cast<double>(3e-4f) * 3e-4f + static_cast<double>(4e-4f) * 4e-4f) / 2)},
  };
  for (Case c : cases) {
    Gate gate;
    gate.process(c.block, kDefaults, 0.0);
    EXPECT_EQ(gate.cur_min, c.rms);
  }
}

TEST(Gate, OpenGateAtFullGainPassesSamplesUnchanged) {
  Gate gate;
  std::vector<float> block{0.1f, -0.7f, 1e-7f, 0.33333334f};
  const std::vector<float> input = block;
  gate.process(block, kDefaults, 0.0);
  EXPECT_EQ(block, input);
}

// Blocks of 480 samples at a constant level.
std::vector<float> block_of(float value) { return std::vector<float>(480, value); }

// Learns a floor of 0.0005 and lets the unlatched gate close after the hold.
Gate closed_gate() {
  Gate gate;
  for (double t : {0.0, 1500.0}) {
    std::vector<float> quiet = block_of(0.0005f);
    gate.process(quiet, kDefaults, t);
    EXPECT_TRUE(gate.open);
  }
  return gate;
}

TEST(Gate, GainRampsTowardsTheDecisionByTwoPercentPerSample) {
  Gate gate = closed_gate();
  std::vector<float> quiet = block_of(0.0005f);
  gate.process(quiet, kDefaults, 1700.0);
  ASSERT_FALSE(gate.open);
  const double x = 0.0005f;
  for (std::size_t i : {0u, 1u, 49u, 479u}) {
    const double expected = std::pow(0.98, static_cast<double>(i + 1)) * x;
    EXPECT_NEAR(quiet[i], expected, expected * kFloatPrecision) << i;
  }
  const double closed_gain = std::pow(0.98, 480);
  EXPECT_NEAR(gate.gain, closed_gain, 1e-12);

  // The gain carries over: opening ramps up from where it stopped.
  std::vector<float> loud = block_of(0.25f);
  gate.process(loud, kDefaults, 1710.0);
  EXPECT_TRUE(gate.open);
  EXPECT_TRUE(gate.latched);
  for (std::size_t i : {0u, 99u, 479u}) {
    const double g = 1.0 - (1.0 - closed_gain) * std::pow(0.98, static_cast<double>(i + 1));
    EXPECT_NEAR(loud[i], g * 0.25, g * 0.25 * kFloatPrecision) << i;
  }
}

TEST(Gate, ReportsOpenAtOnlyAfterLearning) {
  const GateParams params{0.002, 200.0, 50.0};
  Gate gate;
  GateStateReport fresh = report_gate_state(gate, params);
  EXPECT_TRUE(fresh.open);
  EXPECT_EQ(fresh.gain, 1.0);
  EXPECT_EQ(fresh.floor, 0.0005);
  EXPECT_EQ(fresh.strength_db, 50.0);  // as configured, not clamped
  EXPECT_FALSE(fresh.open_at.has_value());

  gate = closed_gate();
  const GateStateReport learned = report_gate_state(gate, params);
  ASSERT_TRUE(learned.open_at.has_value());
  EXPECT_DOUBLE_EQ(*learned.open_at, 0.01);  // floor 0.0005 at 36 dB, capped at 0.01
}

}  // namespace
}  // namespace sonalith
