#include "voice_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "semitone_factor.h"
#include "signals.h"

namespace sonalith::voice {
namespace {

using testing::noise;
using testing::sine;
using testing::zero_crossing_frequency;

std::vector<float> engine_run(vc_shifter* shifter, const std::vector<float>& input, size_t piece) {
  std::vector<float> output(input.size(), std::numeric_limits<float>::quiet_NaN());
  for (size_t done = 0; done < input.size(); done += piece) {
    const auto n = static_cast<int32_t>(std::min(piece, input.size() - done));
    vc_process(shifter, input.data() + done, n, output.data() + done, n);
  }
  return output;
}

class VoiceEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    vc_configure(shifter, 2880, 720);
    vc_set_params(shifter, 0.0f, 0.0f);
  }
  void TearDown() override { vc_destroy(shifter); }

  std::vector<float> engine_run(const std::vector<float>& input, size_t piece) {
    return voice::engine_run(shifter, input, piece);
  }

  vc_shifter* shifter = vc_create();
};

TEST(SemitoneFactor, ComputesFactorsWithTheEnginePrecision) {
  struct Case {
    float semitones;
    float factor;
  };
  for (const Case& c : {Case{0.0f, 1.0f}, Case{12.0f, 2.0f}, Case{-12.0f, 0.5f}, Case{24.0f, 4.0f},
                        Case{-24.0f, 0.25f},
                        Case{7.0f, static_cast<float>(std::pow(2.0, static_cast<double>(7.0f / 12.0f)))}}) {
    EXPECT_EQ(semitones_to_factor(c.semitones), c.factor) << c.semitones;
  }
}

TEST_F(VoiceEngine, LatencyAddsUpToTheMeasuredDelay) {
  EXPECT_EQ(vc_input_latency(shifter), 1440);
  EXPECT_EQ(vc_output_latency(shifter), 1439);
  std::vector<float> impulse(6000, 0.0f);
  impulse[100] = 1.0f;
  const std::vector<float> output = engine_run(impulse, 480);
  const auto loudest = std::max_element(output.begin(), output.end(),
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(loudest - output.begin(), 100 + vc_input_latency(shifter) + vc_output_latency(shifter));
  EXPECT_NEAR(*loudest, 1.0f, 1e-5f);
}

TEST_F(VoiceEngine, OutputCountEqualsInputCount) {
  for (int32_t n : {1, 479, 480, 1000, 3000}) {
    std::vector<float> input = sine(200.0, static_cast<size_t>(n));
    std::vector<float> output(static_cast<size_t>(n) + 8, 5.0f);
    vc_process(shifter, input.data(), n, output.data(), n);
    for (int32_t i = 0; i < n; ++i) ASSERT_NE(output[static_cast<size_t>(i)], 5.0f) << n << " " << i;
    for (size_t i = static_cast<size_t>(n); i < output.size(); ++i) EXPECT_EQ(output[i], 5.0f) << n;
  }
}

TEST_F(VoiceEngine, NegativeOrMissingCountsWriteNothing) {
  std::vector<float> input(10, 0.25f);
  std::vector<float> output(10, 5.0f);
  vc_process(shifter, input.data(), -3, output.data(), -3);
  vc_process(shifter, nullptr, 10, nullptr, 10);
  EXPECT_EQ(output, std::vector<float>(10, 5.0f));
}

TEST_F(VoiceEngine, TwelveSemitonesUpDoublesTheFrequency) {
  vc_set_params(shifter, 12.0f, 0.0f);
  const std::vector<float> output = engine_run(sine(330.0, 48000), 480);
  EXPECT_NEAR(zero_crossing_frequency(output.data() + 9600, output.size() - 9600), 660.0, 3.3);
}

TEST_F(VoiceEngine, ResetClearsHistoryAndKeepsParameters) {
  vc_set_params(shifter, -5.0f, 3.0f);
  const std::vector<float> input = noise(8000, 11);
  const std::vector<float> first = engine_run(input, 480);
  engine_run(sine(700.0, 5000), 480);
  vc_reset(shifter);
  EXPECT_EQ(engine_run(input, 480), first);
}

TEST_F(VoiceEngine, ShiftersKeepTheirHistoriesApart) {
  vc_set_params(shifter, 7.0f, -4.0f);
  const std::vector<float> input = noise(480 * 17, 5);
  const std::vector<float> alone = engine_run(input, 480);
  vc_reset(shifter);

  vc_shifter* other = vc_create();
  vc_configure(other, 2880, 720);
  vc_set_params(other, -3.0f, 0.0f);
  std::vector<float> output(input.size());
  const std::vector<float> other_input = sine(440.0, input.size());
  std::vector<float> other_output(input.size());
  for (size_t done = 0; done < input.size(); done += 480) {
    vc_process(shifter, input.data() + done, 480, output.data() + done, 480);
    vc_process(other, other_input.data() + done, 480, other_output.data() + done, 480);
  }
  vc_destroy(other);
  EXPECT_EQ(output, alone);
}

TEST_F(VoiceEngine, ReconfiguringClearsHistoryAndKeepsParameters) {
  vc_set_params(shifter, 12.0f, 0.0f);
  const std::vector<float> input = sine(250.0, 8000);
  const std::vector<float> first = engine_run(input, 480);
  engine_run(noise(3000), 480);
  vc_configure(shifter, 2880, 720);
  EXPECT_EQ(engine_run(input, 480), first);
}

}  // namespace
}  // namespace sonalith::voice
