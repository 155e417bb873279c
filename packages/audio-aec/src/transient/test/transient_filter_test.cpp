#include "transient/transient_filter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace sonalith {
namespace {

constexpr double kFs = 48000.0;
constexpr std::size_t kLookahead = 144;
constexpr std::size_t kSecond = 48000;

// Deterministic low-level white noise (uniform, amplitude `level`).
std::vector<float> noise(std::size_t n, float level, std::uint32_t seed = 1) {
  std::vector<float> out(n);
  std::uint32_t state = seed;
  for (float& x : out) {
    state = state * 1664525u + 1013904223u;
    x = level * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
  }
  return out;
}

void add_tone(std::vector<float>& signal, std::size_t from, std::size_t to, double hz, float amplitude) {
  for (std::size_t i = from; i < to && i < signal.size(); ++i) {
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i - from) / kFs;
    signal[i] += amplitude * static_cast<float>(std::cos(phase));
  }
}

TransientFilter configured(std::uint32_t mode, double fs = kFs) {
  TransientFilter filter;
  filter.configure(mode, fs);
  return filter;
}

std::vector<float> processed(TransientFilter& filter, std::vector<float> block) {
  filter.process(block);
  return block;
}

TEST(TransientFilter, OffPassesBlocksUnchangedAndUndelayed) {
  const std::vector<float> input = noise(1000, 0.5f);
  for (std::uint32_t mode : {0u, 4u, 7u, 256u, 0xFFFFFFFFu}) {
    TransientFilter filter = configured(mode);
    EXPECT_EQ(filter.mode(), 0);
    EXPECT_EQ(processed(filter, input), input) << mode;
    EXPECT_FALSE(report_click_filter_state(filter).has_value());
  }
}

TEST(TransientFilter, DelaysBy144SamplesAndFadesInOver240) {
  const std::vector<float> input = noise(960, 0.25f);
  TransientFilter filter = configured(2);
  const std::vector<float> out = processed(filter, input);
  for (std::size_t i = 0; i < kLookahead; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  // The first input sample leaves the delay line at fade 145/240.
  EXPECT_NEAR(out[kLookahead], 145.0 / 240.0 * input[0], 1e-7);
  for (std::size_t i = kLookahead; i < 240; ++i) {
    EXPECT_NEAR(out[i], static_cast<double>(i + 1) / 240.0 * input[i - kLookahead], 1e-7) << i;
  }
  // Once the fade is complete and the gain is 1, samples come through bit for bit.
  for (std::size_t i = 240; i < out.size(); ++i) ASSERT_EQ(out[i], input[i - kLookahead]) << i;
  EXPECT_EQ(filter.state().ducked_count, 0u);
}

TEST(TransientFilter, DelayRunsOnAcrossBlocksOfAnyLength) {
  const std::vector<float> input = noise(4000, 0.3f, 7);
  TransientFilter whole = configured(3);
  const std::vector<float> expected = processed(whole, input);

  TransientFilter pieces = configured(3);
  std::vector<float> out;
  std::size_t at = 0;
  for (std::size_t len : {1u, 0u, 7u, 143u, 144u, 480u, 1u, 3224u}) {
    std::vector<float> block(input.begin() + at, input.begin() + at + len);
    pieces.process(block);
    out.insert(out.end(), block.begin(), block.end());
    at += len;
  }
  ASSERT_EQ(at, input.size());
  EXPECT_EQ(out, expected);
}

TEST(TransientFilter, SilenceAndTheWarmupNeverTrigger) {
  TransientFilter silent = configured(3);
  processed(silent, std::vector<float>(2 * kSecond, 0.0f));
  EXPECT_EQ(silent.state().ducked_count, 0u);

  // An impulse within the first 50 ms after the reset.
  std::vector<float> early = noise(kSecond, 1e-3f);
  early[2399] = 1.0f;
  TransientFilter warming = configured(3);
  processed(warming, early);
  EXPECT_EQ(warming.state().ducked_count, 0u);

  // One sample later the warm-up is over and the same impulse triggers.
  std::vector<float> warm = noise(kSecond, 1e-3f);
  warm[2400] = 1.0f;
  TransientFilter warmed = configured(3);
  processed(warmed, warm);
  EXPECT_EQ(warmed.state().ducked_count, 1u);
}

// One second of low noise, then a full-scale impulse at `kImpulse`.
constexpr std::size_t kImpulse = kSecond;
// The tail is long enough for the slow release to finish.
std::vector<float> impulse_after_noise(std::size_t total = kSecond + 16000) {
  std::vector<float> signal = noise(total, 1e-3f);
  signal[kImpulse] = 1.0f;
  return signal;
}

TEST(TransientFilter, ImpulseIsDuckedToTheModesDepth) {
  struct Case { std::uint32_t mode; const char* level; double depth_db; };
  for (const Case c : {Case{1, "low", -12.0}, Case{2, "medium", -20.0}, Case{3, "high", -30.0}}) {
    SCOPED_TRACE(c.level);
    const std::vector<float> input = impulse_after_noise();
    TransientFilter filter = configured(c.mode);
    std::vector<float> before(input.begin(), input.begin() + kImpulse);
    filter.process(before);
    EXPECT_EQ(filter.state().ducked_count, 0u);

    // Through the trigger and ten more samples: the event is running.
    std::vector<float> event(input.begin() + kImpulse, input.begin() + kImpulse + 200);
    filter.process(event);
    EXPECT_EQ(filter.state().ducked_count, 1u);
    EXPECT_TRUE(filter.state().ducking);
    EXPECT_EQ(filter.state().phase, TransientPhase::Ducking);
    // Event samples 1..120 keep the gain; 121..144 ramp it down; the impulse leaves at 145.
    const double duck = filter.settings().duck_gain;
    EXPECT_EQ(event[119], input[kImpulse + 119 - kLookahead]);
    const double first_step = 1.0 - filter.settings().attack_step;
    EXPECT_EQ(event[120], static_cast<float>(first_step * input[kImpulse + 120 - kLookahead]));
    EXPECT_EQ(event[kLookahead], static_cast<float>(duck * 1.0));

    std::vector<float> rest(input.begin() + kImpulse + 200, input.end());
    filter.process(rest);
    const auto report = report_click_filter_state(filter);
    ASSERT_TRUE(report.has_value());
    EXPECT_STREQ(report->level, c.level);
    EXPECT_EQ(report->ducked, 1u);
    EXPECT_EQ(report->aborted, 0u);
    EXPECT_FALSE(report->ducking);
    EXPECT_NEAR(report->last_depth_db, c.depth_db, 1e-9);
    EXPECT_EQ(report->latency_ms, 3.0);
    EXPECT_EQ(filter.state().phase, TransientPhase::Idle);
    EXPECT_EQ(filter.state().gain, 1.0);
  }
}

TEST(TransientFilter, EventEndsBetween8And40MsAfterReachingTheOutput) {
  const std::vector<float> input = impulse_after_noise();
  TransientFilter filter = configured(2);
  std::vector<float> head(input.begin(), input.begin() + kImpulse);
  filter.process(head);
  std::size_t event_samples = 0;
  for (std::size_t i = kImpulse; i < input.size(); ++i) {
    std::vector<float> one{input[i]};
    filter.process(one);
    if (filter.state().phase != TransientPhase::Ducking) break;
    ++event_samples;
  }
  // Running after samples 1..527; sample 528 is the earliest end, 2064 the latest.
  EXPECT_GE(event_samples + 1, 528u);
  EXPECT_LE(event_samples + 1, 2064u);
}

// Runs `input` through a fresh medium filter and returns it.
TransientFilter run_medium(const std::vector<float>& input) {
  TransientFilter filter = configured(2);
  processed(filter, input);
  return filter;
}

TEST(TransientFilter, RisingHighBandEnergyAbortsBeforeAnyDucking) {
  // A steady 8 kHz tone: window B (61..120) holds more energy than window A (6..60).
  std::vector<float> input = noise(kSecond + 2000, 1e-3f);
  add_tone(input, kImpulse, input.size(), 8000.0, 0.5f);
  const TransientFilter filter = run_medium(input);
  EXPECT_EQ(filter.state().ducked_count, 1u);
  EXPECT_EQ(filter.state().aborted_count, 1u);
  EXPECT_EQ(filter.state().last_depth_db, 0.0);  // the gain never left 1
  EXPECT_TRUE(filter.state().fast_release);
  EXPECT_TRUE(filter.state().rearm_lock);  // the tone keeps the high band loud

  // Nothing was ducked: the output is the delayed input bit for bit.
  TransientFilter again = configured(2);
  const std::vector<float> out = processed(again, input);
  for (std::size_t i = kImpulse; i < input.size(); ++i) ASSERT_EQ(out[i], input[i - kLookahead]) << i;
}

TEST(TransientFilter, BurstThatHasNotDecayedAfter6MsIsAbortedAndReleasedFast) {
  // Loud for the first 60 event samples, then a quarter of the energy: window B stays below
  // window A, but the peak is still above 0.1 of the event's peak at sample 288.
  std::vector<float> input = noise(kSecond + 2000, 1e-3f);
  add_tone(input, kImpulse, kImpulse + 60, 8000.0, 0.5f);
  add_tone(input, kImpulse + 60, input.size(), 8000.0, 0.25f);

  TransientFilter filter = configured(2);
  std::vector<float> head(input.begin(), input.begin() + kImpulse + 287);
  filter.process(head);
  ASSERT_EQ(filter.state().phase, TransientPhase::Ducking);
  const double duck = filter.settings().duck_gain;
  EXPECT_EQ(filter.state().gain, duck);

  std::vector<float> check{input[kImpulse + 287]};
  filter.process(check);
  EXPECT_EQ(filter.state().aborted_count, 1u);
  EXPECT_EQ(filter.state().phase, TransientPhase::Releasing);
  EXPECT_NEAR(filter.state().last_depth_db, -20.0, 1e-9);

  std::vector<float> next{input[kImpulse + 288]};
  filter.process(next);
  EXPECT_EQ(filter.state().gain, 1.0 - filter.settings().release_fast * (1.0 - duck));
}

TEST(TransientFilter, SustainedLowBandEnergyPreventsAndAbortsEvents) {
  // A loud 200 Hz tone holds off detection: an impulse on top of it does not trigger.
  std::vector<float> speech = noise(2 * kSecond, 1e-3f);
  add_tone(speech, kSecond, 2 * kSecond, 200.0, 0.3f);
  const std::size_t click = kSecond + 24000;
  speech[click] += 0.6f;
  TransientFilter talking = configured(2);
  std::vector<float> before(speech.begin(), speech.begin() + click);
  talking.process(before);
  const std::uint32_t ducked_before = talking.state().ducked_count;  // the tone's onset may count
  std::vector<float> after(speech.begin() + click, speech.end());
  talking.process(after);
  EXPECT_EQ(talking.state().ducked_count, ducked_before);

  // A tone that starts just after a trigger aborts the running event.
  std::vector<float> input = impulse_after_noise();
  add_tone(input, kImpulse + 2, input.size(), 200.0, 0.5f);
  const TransientFilter filter = run_medium(input);
  EXPECT_EQ(filter.state().ducked_count, 1u);
  EXPECT_EQ(filter.state().aborted_count, 1u);
  EXPECT_TRUE(filter.state().fast_release);
}

TEST(TransientFilter, ModeChangesKeepOrResetTheState) {
  const std::vector<float> input = noise(1000, 0.2f, 3);
  TransientFilter filter = configured(2);
  processed(filter, input);

  // Another non-zero mode at the same rate keeps the delay and the state.
  filter.configure(3, kFs);
  std::vector<float> block(input.begin(), input.begin() + 10);
  filter.process(block);
  EXPECT_EQ(block[0], input[1000 - kLookahead]);
  EXPECT_EQ(filter.state().samples_seen, 1010u);
  EXPECT_DOUBLE_EQ(filter.settings().duck_gain, 0.031622776601683791);

  // A rate that keeps the lookahead keeps the state too.
  filter.configure(3, 48001.0);
  EXPECT_EQ(filter.state().samples_seen, 1010u);
  EXPECT_EQ(filter.sample_rate(), 48001.0);

  // Off freezes the state; switching on again resets and fades in afresh.
  filter.configure(0, 48001.0);
  EXPECT_EQ(filter.state().samples_seen, 1010u);
  filter.configure(3, 48001.0);
  EXPECT_EQ(filter.state().samples_seen, 0u);
  EXPECT_EQ(filter.state().fade, 0.0);
  EXPECT_EQ(processed(filter, std::vector<float>(kLookahead, 0.5f)), std::vector<float>(kLookahead, 0.0f));

  // A rate that changes the lookahead resets.
  filter.configure(3, 44100.0);
  EXPECT_EQ(filter.state().delay_line.size(), 132u);
  EXPECT_EQ(filter.state().samples_seen, 0u);
}

TEST(TransientFilter, ResetKeepsCountersAndRearmFlags) {
  std::vector<float> input = noise(kSecond + 2000, 1e-3f);
  add_tone(input, kImpulse, input.size(), 8000.0, 0.5f);
  TransientFilter filter = run_medium(input);
  ASSERT_EQ(filter.state().aborted_count, 1u);
  filter.configure(0, kFs);
  filter.configure(2, kFs);
  EXPECT_EQ(filter.state().ducked_count, 1u);
  EXPECT_EQ(filter.state().aborted_count, 1u);
  EXPECT_TRUE(filter.state().rearm_lock);
  EXPECT_TRUE(filter.state().fast_release);
  EXPECT_EQ(filter.state().last_depth_db, 0.0);
  EXPECT_EQ(filter.state().hp_floor, 1.0);
  EXPECT_EQ(filter.state().gain, 1.0);
}

TEST(TransientFilter, SameConfigurationIsANoOp) {
  TransientFilter filter = configured(1);
  processed(filter, noise(500, 0.1f));
  filter.configure(1, kFs);
  EXPECT_EQ(filter.state().samples_seen, 500u);
  EXPECT_EQ(filter.state().fade, 1.0);
}

TEST(TransientFilter, UnusableSampleRatesPassBlocksThrough) {
  const std::vector<float> input = noise(300, 0.4f);
  for (double fs : {0.0, 100.0, std::numeric_limits<double>::quiet_NaN(), -1.0, 5e6, 1e300}) {
    TransientFilter filter = configured(2, fs);
    EXPECT_EQ(filter.mode(), 2);
    EXPECT_EQ(processed(filter, input), input) << fs;
    EXPECT_TRUE(report_click_filter_state(filter).has_value());
  }
  TransientFilter low = configured(2, 170.0);
  EXPECT_EQ(low.state().delay_line.size(), 1u);
}

TEST(TransientFilter, NonFiniteSampleDoesNotDisableDetection) {
  std::vector<float> input = impulse_after_noise();
  input[kSecond / 2] = std::numeric_limits<float>::quiet_NaN();
  input[kSecond / 2 + 1] = std::numeric_limits<float>::infinity();
  TransientFilter filter = configured(2);
  const std::vector<float> out = processed(filter, input);
  EXPECT_TRUE(std::isnan(out[kSecond / 2 + kLookahead]));  // the audio carries it unchanged
  EXPECT_EQ(filter.state().ducked_count, 1u);
  EXPECT_NEAR(filter.state().last_depth_db, -20.0, 1e-9);
}

TEST(TransientFilter, ReportsLatencyOf3MsAtEveryRate) {
  for (double fs : {8000.0, 44100.0, 48000.0, 96000.0}) {
    const auto report = report_click_filter_state(configured(3, fs));
    ASSERT_TRUE(report.has_value());
    EXPECT_STREQ(report->level, "high");
    EXPECT_EQ(report->latency_ms, 3.0);
    EXPECT_EQ(report->ducked, 0u);
    EXPECT_FALSE(report->ducking);
    EXPECT_EQ(report->last_depth_db, 0.0);
  }
}

}  // namespace
}  // namespace sonalith
