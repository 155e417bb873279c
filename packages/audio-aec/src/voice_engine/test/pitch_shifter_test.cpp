#include "pitch_shifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "signals.h"

namespace sonalith::voice {
namespace {

using testing::autocorrelation_frequency;
using testing::noise;
using testing::sine;
using testing::zero_crossing_frequency;

constexpr int32_t kBlock = 2880;
constexpr int32_t kInterval = 720;

PitchShifter configured_shifter(float transpose = 1.0f, float formant = 1.0f) {
  PitchShifter shifter;
  shifter.set_transpose_factor(transpose);
  shifter.set_formant_factor(formant);
  shifter.configure(kBlock, kInterval);
  return shifter;
}

// Runs the whole signal through in pieces of the given sizes, cycling through them.
std::vector<float> run(PitchShifter& shifter, const std::vector<float>& input,
                       const std::vector<size_t>& pieces) {
  std::vector<float> output(input.size(), std::numeric_limits<float>::quiet_NaN());
  size_t done = 0;
  for (size_t i = 0; done < input.size(); ++i) {
    const size_t n = std::min(pieces[i % pieces.size()], input.size() - done);
    shifter.process(input.data() + done, n, output.data() + done, n);
    done += n;
  }
  return output;
}

TEST(PitchShifter, ReportsLatencyOfOneBlockLessOneSample) {
  PitchShifter shifter = configured_shifter();
  EXPECT_EQ(shifter.input_latency(), 1440);
  EXPECT_EQ(shifter.output_latency(), 1439);
}

TEST(PitchShifter, UntransposedOutputIsTheInputDelayedByTheReportedLatency) {
  PitchShifter shifter = configured_shifter();
  const std::vector<float> input = noise(20000);
  const std::vector<float> output = run(shifter, input, {480, 1, 733, 2880, 17});
  const size_t delay = static_cast<size_t>(shifter.input_latency() + shifter.output_latency());
  for (size_t n = 0; n < delay; ++n) ASSERT_NEAR(output[n], 0.0f, 1e-5f) << n;
  for (size_t n = delay; n < input.size(); ++n) ASSERT_NEAR(output[n], input[n - delay], 1e-5f) << n;
}

TEST(PitchShifter, WritesExactlyTheRequestedCountWhateverThePieceSize) {
  for (size_t piece : {size_t{1}, size_t{479}, size_t{480}, size_t{720}, size_t{1000}, size_t{6000}}) {
    PitchShifter shifter = configured_shifter(2.0f);
    std::vector<float> input = sine(300.0, piece);
    std::vector<float> output(piece + 1, std::numeric_limits<float>::quiet_NaN());
    shifter.process(input.data(), piece, output.data(), piece);
    for (size_t n = 0; n < piece; ++n) ASSERT_FALSE(std::isnan(output[n])) << piece << " " << n;
    EXPECT_TRUE(std::isnan(output[piece])) << piece;
  }
}

TEST(PitchShifter, OutputDoesNotDependOnHowTheInputIsCut) {
  const std::vector<float> input = sine(233.0, 12000);
  PitchShifter whole = configured_shifter(1.5f, 0.8f);
  PitchShifter pieces = configured_shifter(1.5f, 0.8f);
  EXPECT_EQ(run(whole, input, {input.size()}), run(pieces, input, {1, 480, 97, 2000}));
}

TEST(PitchShifter, UnequalCountsPadWithSilenceOrDropOutput) {
  // More output than input: the missing input is silence, so it matches a zero-padded call.
  const std::vector<float> input = sine(300.0, 3000);
  std::vector<float> padded = input;
  padded.resize(5000, 0.0f);
  PitchShifter a = configured_shifter(2.0f);
  PitchShifter b = configured_shifter(2.0f);
  std::vector<float> out_a(5000);
  std::vector<float> out_b(5000);
  a.process(input.data(), input.size(), out_a.data(), out_a.size());
  b.process(padded.data(), padded.size(), out_b.data(), out_b.size());
  EXPECT_EQ(out_a, out_b);

  // More input than output: all input is consumed, only the first outputs are written.
  PitchShifter c = configured_shifter(2.0f);
  std::vector<float> out_c(2000);
  c.process(padded.data(), padded.size(), out_c.data(), out_c.size());
  EXPECT_TRUE(std::equal(out_c.begin(), out_c.end(), out_b.begin()));
  std::vector<float> next(100);
  std::vector<float> next_expected(100);
  c.process(padded.data(), 100, next.data(), 100);
  b.process(padded.data(), 100, next_expected.data(), 100);
  EXPECT_EQ(next, next_expected);
}

TEST(PitchShifter, TransposesATone) {
  struct Case {
    double hz;
    float factor;
  };
  for (const Case& c : {Case{220.0, 2.0f}, Case{440.0, 2.0f}, Case{500.0, 0.5f}, Case{310.0, 1.33484f}}) {
    PitchShifter shifter = configured_shifter(c.factor);
    const std::vector<float> output = run(shifter, sine(c.hz, 48000), {480});
    // Skip the delay and the first frames.
    const double measured = zero_crossing_frequency(output.data() + 9600, output.size() - 9600);
    EXPECT_NEAR(measured, c.hz * c.factor, c.hz * c.factor * 0.005) << c.hz << " x" << c.factor;
  }
}

TEST(PitchShifter, FormantFactorAloneKeepsTheFundamental) {
  // A tone with a falling series of harmonics: the envelope moves, the fundamental stays.
  std::vector<float> input(48000, 0.0f);
  for (int h = 1; h <= 12; ++h) {
    const std::vector<float> partial = sine(150.0 * h, input.size(), 0.3f / h);
    for (size_t n = 0; n < input.size(); ++n) input[n] += partial[n];
  }
  PitchShifter shifter = configured_shifter(1.0f, 1.26f);
  const std::vector<float> output = run(shifter, input, {480});
  const double measured = autocorrelation_frequency(output.data() + 9600, 9600);
  EXPECT_NEAR(measured, 150.0, 1.5);
}

TEST(PitchShifter, ResetClearsHistoryAndKeepsFactors) {
  const std::vector<float> first = sine(180.0, 7000);
  const std::vector<float> second = noise(9000, 3);
  PitchShifter used = configured_shifter(0.7f, 1.2f);
  run(used, first, {480});
  used.reset();
  EXPECT_EQ(used.transpose_factor(), 0.7f);
  EXPECT_EQ(used.formant_factor(), 1.2f);
  PitchShifter fresh = configured_shifter(0.7f, 1.2f);
  EXPECT_EQ(run(used, second, {480}), run(fresh, second, {480}));
}

TEST(PitchShifter, ConfigureKeepsFactors) {
  PitchShifter shifter;
  shifter.set_transpose_factor(2.0f);
  shifter.configure(kBlock, kInterval);
  shifter.configure(kBlock, kInterval);
  EXPECT_EQ(shifter.transpose_factor(), 2.0f);
}

TEST(PitchShifter, UnusableFactorsCountAsOne) {
  for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    PitchShifter shifter = configured_shifter(2.0f, 2.0f);
    shifter.set_transpose_factor(bad);
    shifter.set_formant_factor(bad);
    EXPECT_EQ(shifter.transpose_factor(), 1.0f) << bad;
    EXPECT_EQ(shifter.formant_factor(), 1.0f) << bad;
  }
}

TEST(PitchShifter, UnconfiguredOrTooSmallBlockGivesSilenceWithoutLatency) {
  for (int32_t block : {0, -5, 15}) {
    PitchShifter shifter;
    shifter.configure(block, 4);
    std::vector<float> input = sine(300.0, 500);
    std::vector<float> output(500, 1.0f);
    shifter.process(input.data(), input.size(), output.data(), output.size());
    EXPECT_EQ(output, std::vector<float>(500, 0.0f)) << block;
    EXPECT_EQ(shifter.input_latency() + shifter.output_latency(), 0) << block;
  }
}

TEST(PitchShifter, OddBlockAndOversizedIntervalStillReconstruct) {
  PitchShifter shifter;
  shifter.configure(1001, 5000);  // a 1000-sample block, interval limited to 500
  const std::vector<float> input = noise(8000);
  const std::vector<float> output = run(shifter, input, {333});
  const size_t delay = static_cast<size_t>(shifter.input_latency() + shifter.output_latency());
  ASSERT_EQ(delay, 999u);
  for (size_t n = delay; n < input.size(); ++n) ASSERT_NEAR(output[n], input[n - delay], 1e-5f) << n;
}

TEST(PitchShifter, RecoversFromNonFiniteOrAbsurdSamples) {
  // One stray sample must not silence the shifter for good: once it has left the analysis
  // frames, the output is finite again and matches a shifter that never saw it.
  for (float stray : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN(), 3.0e38f, -1.0e20f}) {
    std::vector<float> input = sine(233.0, 48000);
    PitchShifter shifter = configured_shifter(1.5f, 0.8f);
    input[7000] = stray;
    const std::vector<float> output = run(shifter, input, {480});
    for (size_t n = 24000; n < output.size(); ++n) ASSERT_TRUE(std::isfinite(output[n])) << stray << " " << n;
    const double measured = zero_crossing_frequency(output.data() + 24000, output.size() - 24000);
    EXPECT_NEAR(measured, 233.0 * 1.5, 233.0 * 1.5 * 0.005) << stray;
  }
}

}  // namespace
}  // namespace sonalith::voice
