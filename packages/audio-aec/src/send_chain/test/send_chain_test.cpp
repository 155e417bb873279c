#include "send_chain/send_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "limiter/clamp.h"
#include "send_chain/test/recording_voice_engine.h"

namespace sonalith {
namespace {

using testing::RecordingVoiceEngine;
using testing::recording_voice_engine;

constexpr double kRate = 48000.0;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A voiced tone with a DC offset and some noise; loud enough that the clamp has work to do.
std::vector<float> MicBlock(size_t n, uint32_t seed = 1) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    s[i] = 0.3f + 0.9f * std::sin(0.05f * static_cast<float>(i)) + 0.2f * noise;
  }
  return s;
}

bool BitEqual(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

SendChainSettings AllOff() {
  SendChainSettings s;
  s.clamp_enabled = false;
  return s;
}

class SendChainTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_recording_voice_engine(); }
  RecordingVoiceEngine& engine() { return recording_voice_engine(); }
};

TEST_F(SendChainTest, NewChainOnlyClamps) {
  SendChain chain(kRate);
  std::vector<float> block = {kNaN, kInf, -kInf, 1.5f, -2.0f, 0.25f, -0.0f, 1.0f, -1.0f};
  chain.process(block, 0.0);
  const std::vector<float> expected = {0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.25f, -0.0f, 1.0f, -1.0f};
  EXPECT_TRUE(BitEqual(block, expected));
  EXPECT_FALSE(chain.gate_state().has_value());
  EXPECT_FALSE(chain.click_filter_state().has_value());
  EXPECT_FALSE(chain.voice_changer().has_value());
}

TEST_F(SendChainTest, ClampOffPassesEverythingThrough) {
  SendChain chain(kRate);
  chain.configure(AllOff());
  std::vector<float> block = {1.5f, -2.0f, 0.25f};
  chain.process(block, 0.0);
  EXPECT_EQ(block, (std::vector<float>{1.5f, -2.0f, 0.25f}));
}

// Each stage, run on its own in the documented order, must give the chain's samples exactly.
TEST_F(SendChainTest, StagesRunInTheirFixedOrder) {
  SendChainSettings settings;
  settings.hp_enabled = true;
  settings.hp_cutoff_hz = 150.0;
  settings.clamp_enabled = true;
  settings.gate_enabled = true;
  settings.gate_min_threshold = 0.003;
  settings.gate_hold_ms = 100.0;
  settings.gate_strength_db = 10.0;
  settings.denoise_enabled = true;
  settings.voice_enabled = true;
  settings.transient_mode = 3;
  SendChain chain(kRate);
  chain.configure(settings);

  HighpassBiquad highpass;
  highpass.design(150.0, kRate);
  TransientFilter transient;
  transient.configure(3, kRate);
  Denoise denoise;
  std::optional<VoiceChanger> voice = VoiceChanger::create();
  voice->start();
  Gate gate;
  const GateParams params{0.003, 100.0, 10.0};

  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::vector<float> input = MicBlock(1000, 10 + k);
    std::vector<float> expected = input;
    highpass.filter(expected);
    transient.process(expected);
    denoise.process(expected);
    voice->process(expected.data(), expected.size());
    gate.process(expected, params, 10.0 * k);
    clamp_to_full_scale(expected.data(), expected.size());

    std::vector<float> out = input;
    chain.process(out, 10.0 * k);
    EXPECT_TRUE(BitEqual(out, expected));
  }
}

TEST_F(SendChainTest, EmptyBlockChangesNoState) {
  SendChainSettings settings;
  settings.gate_enabled = true;
  settings.hp_enabled = true;
  settings.hp_cutoff_hz = 100.0;
  SendChain chain(kRate);
  chain.configure(settings);
  chain.process(std::span<float>(), 5.0);
  EXPECT_FALSE(chain.gate().window_start.has_value());
  EXPECT_EQ(chain.gate().gain, 1.0);
  EXPECT_EQ(chain.highpass().x1, 0.0);
  EXPECT_EQ(chain.highpass().y1, 0.0);
}

TEST_F(SendChainTest, TransientModeSelectsOrSwitchesOffTheClickSuppressor) {
  struct Case {
    std::optional<uint32_t> mode;
    const char* level;  // nullptr: off
  };
  const Case cases[] = {{std::nullopt, nullptr}, {0, nullptr}, {1, "low"},     {2, "medium"},
                        {3, "high"},             {4, nullptr}, {7, nullptr},   {UINT32_MAX, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? std::to_string(*c.mode) : "absent");
    SendChain chain(kRate);
    SendChainSettings settings;
    settings.transient_mode = c.mode;
    chain.configure(settings);
    const auto state = chain.click_filter_state();
    ASSERT_EQ(state.has_value(), c.level != nullptr);
    if (c.level) {
      EXPECT_STREQ(state->level, c.level);
      EXPECT_EQ(state->latency_ms, 3.0);
      EXPECT_EQ(chain.transient().sample_rate(), kRate);
    }
  }
}

TEST_F(SendChainTest, ClickSuppressorSwitchedOffPassesBlocksUndelayed) {
  SendChain chain(kRate);
  SendChainSettings settings = AllOff();
  settings.transient_mode = 2;
  chain.configure(settings);
  settings.transient_mode = 9;
  chain.configure(settings);
  const std::vector<float> input = MicBlock(300);
  std::vector<float> out = input;
  chain.process(out, 0.0);
  EXPECT_TRUE(BitEqual(out, input));
  EXPECT_FALSE(chain.click_filter_state().has_value());
}

TEST_F(SendChainTest, GateStateReportsConfiguredParametersBeforeAnyBlock) {
  SendChain chain(kRate);
  SendChainSettings settings;
  settings.gate_enabled = true;
  settings.gate_min_threshold = 0.004;
  settings.gate_hold_ms = 350.0;
  settings.gate_strength_db = 50.0;  // reported as given, even though the gate uses 36
  chain.configure(settings);
  const auto state = chain.gate_state();
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->open);
  EXPECT_EQ(state->gain, 1.0);
  EXPECT_EQ(state->floor, 0.0005);
  EXPECT_EQ(state->strength_db, 50.0);
  EXPECT_FALSE(state->open_at.has_value());
  EXPECT_EQ(chain.gate_params().min_threshold, 0.004);
  EXPECT_EQ(chain.gate_params().hold_ms, 350.0);
}

TEST_F(SendChainTest, GateKeepsItsStateWhenSwitchedOffAndOn) {
  SendChain chain(kRate);
  SendChainSettings on;
  on.gate_enabled = true;
  chain.configure(on);
  for (int k = 0; k < 200; ++k) {
    std::vector<float> quiet(480, 0.0001f);
    chain.process(quiet, 10.0 * k);
  }
  ASSERT_TRUE(chain.gate_state()->open_at.has_value());
  const Gate before = chain.gate();

  SendChainSettings off = on;
  off.gate_enabled = false;
  chain.configure(off);
  EXPECT_FALSE(chain.gate_state().has_value());
  std::vector<float> block(480, 0.5f);
  chain.process(block, 5000.0);  // not gated, not measured
  chain.configure(on);
  EXPECT_EQ(chain.gate().gain, before.gain);
  EXPECT_EQ(chain.gate().window_start, before.window_start);
  EXPECT_EQ(chain.gate().open, before.open);
}

TEST_F(SendChainTest, HighpassSwitchOffClearsStateAndRedesignKeepsIt) {
  SendChain chain(kRate);
  SendChainSettings hp = AllOff();
  hp.hp_enabled = true;
  hp.hp_cutoff_hz = 100.0;
  chain.configure(hp);
  std::vector<float> block = MicBlock(480);
  chain.process(block, 0.0);
  const HighpassBiquad designed = chain.highpass();
  ASSERT_NE(designed.y1, 0.0);

  // Off and on again with the same design: same coefficients, cleared state.
  SendChainSettings off = hp;
  off.hp_enabled = false;
  chain.configure(off);
  chain.configure(hp);
  EXPECT_EQ(chain.highpass().b0, designed.b0);
  EXPECT_EQ(chain.highpass().a1, designed.a1);
  EXPECT_EQ(chain.highpass().x1, 0.0);
  EXPECT_EQ(chain.highpass().y1, 0.0);

  // A new cutoff while on: new coefficients, state kept.
  block = MicBlock(480, 2);
  chain.process(block, 10.0);
  const HighpassBiquad running = chain.highpass();
  SendChainSettings higher = hp;
  higher.hp_cutoff_hz = 200.0;
  chain.configure(higher);
  EXPECT_NE(chain.highpass().b0, running.b0);
  EXPECT_EQ(chain.highpass().cutoff_hz, 200.0);
  EXPECT_EQ(chain.highpass().x1, running.x1);
  EXPECT_EQ(chain.highpass().y1, running.y1);
  EXPECT_EQ(chain.highpass().y2, running.y2);

  // Switched off, the stage leaves blocks alone.
  chain.configure(off);
  const std::vector<float> input = MicBlock(100, 3);
  std::vector<float> out = input;
  chain.process(out, 20.0);
  EXPECT_TRUE(BitEqual(out, input));
}

TEST_F(SendChainTest, NoiseSuppressorStageMatchesTheSuppressorAlone) {
  SendChain chain(kRate);
  SendChainSettings settings = AllOff();
  settings.denoise_enabled = true;
  chain.configure(settings);
  Denoise denoise;
  for (size_t n : {size_t{479}, size_t{960}, size_t{1000}}) {
    SCOPED_TRACE(n);
    const std::vector<float> input = MicBlock(n, static_cast<uint32_t>(n));
    std::vector<float> expected = input;
    denoise.process(expected);
    std::vector<float> out = input;
    chain.process(out, 0.0);
    EXPECT_TRUE(BitEqual(out, expected));
  }
}

TEST_F(SendChainTest, VoiceParametersAreLimitedBeforeReachingTheEngine) {
  struct Case {
    double pitch, formant;
    float sent_pitch, sent_formant;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {30.0, -30.0, 24.0f, -24.0f},
      {std::nan(""), inf, 0.0f, 0.0f},
      {-inf, 12.5, 0.0f, 12.5f},
      {1e300, -24.0, 0.0f, -24.0f},  // beyond float range: an infinity once narrowed
      {3.000000001, 0.1, 3.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    testing::reset_recording_voice_engine();
    SendChain chain(kRate);
    SendChainSettings settings = AllOff();
    settings.voice_enabled = true;
    settings.pitch_semitones = c.pitch;
    settings.formant_semitones = c.formant;
    chain.configure(settings);
    ASSERT_EQ(engine().params.size(), 1u);
    EXPECT_EQ(engine().params[0].first, c.sent_pitch);
    EXPECT_EQ(engine().params[0].second, c.sent_formant);
  }
}

TEST_F(SendChainTest, IdenticalParametersAreSentOnceExceptNaN) {
  SendChain chain(kRate);
  SendChainSettings settings = AllOff();
  settings.voice_enabled = true;
  settings.pitch_semitones = 5.0;
  chain.configure(settings);
  chain.configure(settings);
  EXPECT_EQ(engine().params.size(), 1u);

  settings.formant_semitones = -2.0;
  chain.configure(settings);
  ASSERT_EQ(engine().params.size(), 2u);
  EXPECT_EQ(engine().params[1], std::make_pair(5.0f, -2.0f));

  // A NaN never equals the last value, so it is sent every time.
  settings.pitch_semitones = std::nan("");
  chain.configure(settings);
  chain.configure(settings);
  EXPECT_EQ(engine().params.size(), 4u);
}

TEST_F(SendChainTest, PitchGivenBeforeTheVoiceChangerExistsIsSentAtSwitchOn) {
  SendChain chain(kRate);
  SendChainSettings settings = AllOff();
  settings.pitch_semitones = 7.0;
  settings.formant_semitones = 1.0;
  chain.configure(settings);
  EXPECT_TRUE(engine().params.empty());
  EXPECT_EQ(engine().configure_calls, 0);

  settings.voice_enabled = true;
  chain.configure(settings);  // same numbers as before, but the changer is new
  EXPECT_EQ(engine().configure_calls, 1);
  ASSERT_EQ(engine().params.size(), 1u);
  EXPECT_EQ(engine().params[0], std::make_pair(7.0f, 1.0f));
}

TEST_F(SendChainTest, ParametersReachTheEngineWhileTheVoiceStageIsOff) {
  SendChain chain(kRate);
  SendChainSettings settings = AllOff();
  settings.voice_enabled = true;
  chain.configure(settings);
  settings.voice_enabled = false;
  settings.pitch_semitones = -4.0;
  chain.configure(settings);
  ASSERT_EQ(engine().params.size(), 2u);
  EXPECT_EQ(engine().params[1], std::make_pair(-4.0f, 0.0f));
  EXPECT_TRUE(chain.voice_changer().has_value());

  // Off: the stage is skipped, the samples pass unshifted.
  const int processed = engine().process_calls;
  std::vector<float> block = {0.25f, -0.5f};
  chain.process(block, 0.0);
  EXPECT_EQ(block, (std::vector<float>{0.25f, -0.5f}));
  EXPECT_EQ(engine().process_calls, processed);
}

TEST_F(SendChainTest, SwitchingTheVoiceStageOnAgainRestartsTheFadeWithoutReconfiguring) {
  SendChain chain(kRate);
  SendChainSettings on = AllOff();
  on.voice_enabled = true;
  chain.configure(on);
  EXPECT_EQ(engine().configure_calls, 1);
  const int resets_after_create = engine().reset_calls;

  std::vector<float> block(20, 0.25f);
  chain.process(block, 0.0);
  EXPECT_EQ(chain.voice_changer()->fade_pos(), 20u);

  SendChainSettings off = on;
  off.voice_enabled = false;
  chain.configure(off);
  chain.configure(on);
  EXPECT_EQ(engine().configure_calls, 1);
  EXPECT_EQ(engine().reset_calls, resets_after_create + 1);
  EXPECT_EQ(chain.voice_changer()->fade_pos(), 0u);

  // The fade starts again from the dry signal.
  block.assign(4, 0.25f);
  chain.process(block, 10.0);
  EXPECT_EQ(block[0], 0.25f);
  EXPECT_GT(block[3], 0.25f);
}

TEST_F(SendChainTest, EachChainDrivesAShifterOfItsOwn) {
  SendChain first(kRate);
  SendChainSettings on = AllOff();
  on.voice_enabled = true;
  on.pitch_semitones = 3.0;
  first.configure(on);
  EXPECT_EQ(engine().shifters_created, 1);
  EXPECT_EQ(engine().last_shifter, 1);

  {
    SendChain second(kRate);
    on.pitch_semitones = -3.0;
    second.configure(on);
    EXPECT_EQ(engine().shifters_created, 2);
    EXPECT_EQ(engine().last_shifter, 2);  // its parameters went to its own shifter
    ASSERT_EQ(engine().params.size(), 2u);
    EXPECT_EQ(engine().params.back(), std::make_pair(-3.0f, 0.0f));

    std::vector<float> block(10, 0.1f);
    first.process(block, 0.0);
    EXPECT_EQ(engine().last_shifter, 1);
    second.process(block, 0.0);
    EXPECT_EQ(engine().last_shifter, 2);
  }
  // A chain's shifter ends with it.
  EXPECT_EQ(engine().shifters_destroyed, 1);
}

}  // namespace
}  // namespace sonalith
