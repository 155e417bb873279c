#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_processing_builder.h"
#include "noise_suppressor.h"

namespace sonalith::apm {
namespace {

std::vector<float> Noise(size_t n, float amplitude, uint32_t seed) {
  std::vector<float> out(n);
  for (auto& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * (static_cast<float>(seed >> 8) / 8388608.f - 1.f);
  }
  return out;
}

double Db(const float* x, size_t n) {
  double e = 0.0;
  for (size_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
  return 10.0 * std::log10(e / n + 1e-20);
}

TEST(NoiseSuppressorTest, StationaryNoiseIsAttenuatedByTheLevelsMaximum) {
  for (int level = 0; level < 4; ++level) {
    NoiseSuppressor ns;
    ns.SetLevel(level);
    auto noise = Noise(3 * 48000, 0.01f, 11);
    auto out = noise;
    for (size_t i = 0; i < out.size(); i += 480) ns.Process({out.data() + i, 480});
    const size_t n = 48000;
    double attenuation = Db(noise.data() + 2 * n, n) - Db(out.data() + 2 * n, n);
    // Noise bins that momentarily rise above the floor keep part of their power.
    EXPECT_LE(attenuation, NoiseSuppressor::kMaxSuppressionDb[level] + 0.5) << level;
    EXPECT_GE(attenuation, NoiseSuppressor::kMaxSuppressionDb[level] - 2.5) << level;
  }
}

TEST(AudioProcessingTest, RejectsStreamsItCannotServe) {
  int error = 1;
  auto apm = AudioProcessingBuilder().Create(&error);
  ASSERT_NE(apm, nullptr);
  EXPECT_EQ(error, AudioProcessing::kNoError);
  std::vector<float> frame(480);
  float* channels[] = {frame.data()};
  struct Case {
    StreamConfig config;
    int expected;
  } cases[] = {{StreamConfig(16000, 1), AudioProcessing::kBadSampleRateError},
               {StreamConfig(48000, 2), AudioProcessing::kBadNumberChannelsError},
               {StreamConfig(48000, 1), AudioProcessing::kNoError}};
  for (const Case& c : cases) {
    EXPECT_EQ(apm->ProcessStream(channels, c.config, c.config, channels), c.expected);
    EXPECT_EQ(apm->ProcessReverseStream(channels, c.config, c.config, channels), c.expected);
  }
  float* none[] = {nullptr};
  StreamConfig ok(48000, 1);
  EXPECT_EQ(apm->ProcessStream(none, ok, ok, none), AudioProcessing::kNullPointerError);
}

TEST(AudioProcessingTest, FactoryWithInvalidConfigurationFailsWithBadParameter) {
  EchoCanceller3Config config;
  config.erle.max_l = 0.f;
  int error = 0;
  auto apm = AudioProcessingBuilder()
                 .SetEchoControlFactory(std::make_unique<EchoCanceller3Factory>(config))
                 .Create(&error);
  EXPECT_EQ(apm, nullptr);
  EXPECT_EQ(error, AudioProcessing::kBadParameterError);
}

TEST(AudioProcessingTest, StatisticsAppearWithTheFirstEchoCancelledFrame) {
  auto apm = AudioProcessingBuilder().Create(nullptr);
  AudioProcessing::Config config;
  config.echo_canceller.enabled = true;
  apm->ApplyConfig(config);
  EXPECT_FALSE(apm->GetStatistics().echo_return_loss.has_value());
  std::vector<float> frame(480, 0.f);
  float* channels[] = {frame.data()};
  StreamConfig stream(48000, 1);
  apm->ProcessStream(channels, stream, stream, channels);
  auto stats = apm->GetStatistics();
  EXPECT_TRUE(stats.echo_return_loss.has_value());
  EXPECT_TRUE(stats.echo_return_loss_enhancement.has_value());
  EXPECT_FALSE(stats.delay_ms.has_value());
}

TEST(AudioProcessingTest, DigitalGainLiftsQuietSpeechWithinLimits) {
  auto apm = AudioProcessingBuilder().Create(nullptr);
  AudioProcessing::Config config;
  config.gain_controller2.enabled = true;
  config.gain_controller2.adaptive_digital.enabled = true;
  config.gain_controller2.adaptive_digital.initial_gain_db = 0.f;
  config.gain_controller2.adaptive_digital.max_gain_change_db_per_second = 6.f;
  apm->ApplyConfig(config);
  // Bursts of 200 ms at about -50 dBFS, with near silence between them.
  auto signal = Noise(4 * 48000, 0.01f, 3);
  for (size_t i = 0; i < signal.size(); ++i) {
    if ((i / 9600) % 2 == 1) signal[i] *= 0.01f;
  }
  auto out = signal;
  StreamConfig stream(48000, 1);
  for (size_t i = 0; i < out.size(); i += 480) {
    float* ch[] = {out.data() + i};
    apm->ProcessStream(ch, stream, stream, ch);
  }
  const size_t n = 48000;
  double gain = Db(out.data() + 3 * n, n) - Db(signal.data() + 3 * n, n);
  // Rising at 6 dB per second for about 3.5 seconds.
  EXPECT_GT(gain, 15.0);
  EXPECT_LT(gain, 25.0);
}

}  // namespace
}  // namespace sonalith::apm
