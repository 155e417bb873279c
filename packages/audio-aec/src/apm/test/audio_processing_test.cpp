#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

// Voiced syllables at about `rms` while they sound: a pulse train whose pitch wanders around
// 140 Hz through two formant resonators, 250 ms on and 150 ms off.
std::vector<float> Voice(size_t n, float rms) {
  std::vector<float> out(n, 0.f);
  float phase = 0.f, y1[2] = {}, y2[2] = {};
  const float formants[2] = {700.f, 1800.f};
  double energy = 0.0;
  size_t voiced_samples = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool voiced = i % 19200 < 12000;
    phase += (140.f + 20.f * std::sin(static_cast<float>(i) * 3e-4f)) / 48000.f;
    float excitation = 0.f;
    if (phase >= 1.f) {
      phase -= 1.f;
      excitation = 1.f;
    }
    float sum = 0.f;
    for (int f = 0; f < 2; ++f) {
      const float w = 2.f * 3.14159265f * formants[f] / 48000.f;
      const float y = excitation + 2.f * 0.97f * std::cos(w) * y1[f] - 0.97f * 0.97f * y2[f];
      y2[f] = y1[f];
      y1[f] = y;
      sum += y;
    }
    if (voiced) {
      out[i] = sum;
      energy += static_cast<double>(sum) * sum;
      ++voiced_samples;
    }
  }
  const float scale = rms / static_cast<float>(std::sqrt(energy / voiced_samples));
  for (float& v : out) v *= scale;
  return out;
}

// The node's starting settings: echo cancellation, moderate noise suppression, gain control
// with 5 dB headroom, 50 dB maximum gain, 15 dB initial gain, 6 dB per second.
std::unique_ptr<AudioProcessing> NodeDefaults() {
  auto apm = AudioProcessingBuilder().Create(nullptr);
  AudioProcessing::Config config;
  config.echo_canceller.enabled = true;
  config.noise_suppression.enabled = true;
  config.gain_controller2.enabled = true;
  auto& agc = config.gain_controller2.adaptive_digital;
  agc.enabled = true;
  agc.headroom_db = 5.f;
  agc.max_gain_db = 50.f;
  agc.initial_gain_db = 15.f;
  agc.max_gain_change_db_per_second = 6.f;
  apm->ApplyConfig(config);
  return apm;
}

std::vector<float> ProcessAll(AudioProcessing& apm, const std::vector<float>& far,
                       const std::vector<float>& mic) {
  std::vector<float> out = mic, render = far;
  StreamConfig stream(48000, 1);
  for (size_t i = 0; i + 480 <= out.size(); i += 480) {
    float* r[] = {render.data() + i};
    float* c[] = {out.data() + i};
    apm.ProcessReverseStream(r, stream, stream, r);
    apm.ProcessStream(c, stream, stream, c);
  }
  return out;
}

// One frame of NaN, infinities or values far beyond full scale from the caller, in the render
// and the capture alike, must not stay in any stage's state: the output stays finite, and the
// echo is cancelled as before.
TEST(AudioProcessingTest, AFrameOfGarbageDoesNotStayInAnyStage) {
  const float kGarbage[] = {NAN, INFINITY, -INFINITY, 1e20f, -1e6f};
  const size_t n = 8 * 48000, bad_frame = 4 * 48000, tail = 2 * 48000, start = n - tail;
  for (float garbage : kGarbage) {
    auto far = Noise(n, 0.05f, 7);
    auto mic = Noise(n, 0.0005f, 8);
    const size_t delay = 3360;
    for (size_t i = delay; i < n; ++i) mic[i] += 0.4f * far[i - delay];
    for (size_t i = bad_frame; i < bad_frame + 480; ++i) far[i] = mic[i] = garbage;
    auto apm = NodeDefaults();
    auto out = ProcessAll(*apm, far, mic);

    size_t non_finite = 0;
    for (float v : out) non_finite += std::isfinite(v) ? 0 : 1;
    EXPECT_EQ(non_finite, 0u) << garbage;
    EXPECT_GT(Db(mic.data() + start, tail) - Db(out.data() + start, tail), 20.0) << garbage;
  }
}

// Residual echo and noise bursts are not a talker: the gain control must not lift them. Bursts
// of white and low-passed noise on the microphone alone, and a far end of noise bursts whose
// delayed echo reaches the microphone over a little background noise.
TEST(AudioProcessingTest, DigitalGainDoesNotLiftResidualEchoOrNoiseBursts) {
  const size_t n = 6 * 48000, tail = 3 * 48000, start = n - tail;
  const std::vector<float> silence(n, 0.f);
  auto bursts = Noise(n, 0.03f, 3);
  auto low_passed = Noise(n, 0.1f, 4);
  float lp = 0.f;
  for (float& v : low_passed) v = lp += 0.1f * (v - lp);
  for (size_t i = 0; i < n; ++i) {
    if ((i / 9600) % 2 == 1) bursts[i] *= 0.01f, low_passed[i] *= 0.01f;
  }
  for (const auto* mic : {&bursts, &low_passed}) {
    auto apm = NodeDefaults();
    auto out = ProcessAll(*apm, silence, *mic);
    EXPECT_LT(Db(out.data() + start, tail), Db(mic->data() + start, tail) + 0.5);
  }

  auto far = Noise(n, 0.05f, 5);
  for (size_t i = 0; i < n; ++i) {
    if ((i / 14400) % 3 == 2) far[i] = 0.f;
  }
  const size_t delay = 3360;  // 70 ms
  auto mic = Noise(n, 0.0005f, 6);
  for (size_t i = delay + 300; i < n; ++i) {
    mic[i] += 0.4f * far[i - delay] + 0.2f * far[i - delay - 50] - 0.1f * far[i - delay - 300];
  }
  auto apm = NodeDefaults();
  auto out = ProcessAll(*apm, far, mic);
  EXPECT_GT(Db(mic.data() + start, tail) - Db(out.data() + start, tail), 20.0);
}

// A moment of voice before the far end starts (a cough, a word cut short, or echo the canceller
// briefly let through as near end) is too little to level a talker on: it must not arm a gain
// that then lifts all the residual echo after it.
TEST(AudioProcessingTest, DigitalGainIsNotArmedByAMomentOfVoice) {
  const size_t n = 7 * 48000, voice_from = 3 * 19200, voice_end = voice_from + 7200;  // 150 ms
  const size_t far_from = 2 * 48000, tail_from = 4 * 48000, tail = n - tail_from;
  auto far = Noise(n, 0.05f, 9);
  for (size_t i = 0; i < far_from; ++i) far[i] = 0.f;
  auto echo_only = Noise(n, 0.0005f, 8);
  const size_t delay = 3360;  // 70 ms
  for (size_t i = delay + 300; i < n; ++i) {
    echo_only[i] += 0.4f * far[i - delay] + 0.2f * far[i - delay - 50] -
                    0.1f * far[i - delay - 300];
  }
  auto with_voice = echo_only;
  auto voice = Voice(n, 0.003f);
  for (size_t i = voice_from; i < voice_end; ++i) with_voice[i] += voice[i];

  auto plain = NodeDefaults();
  auto out_plain = ProcessAll(*plain, far, echo_only);
  auto voiced = NodeDefaults();
  auto out_voiced = ProcessAll(*voiced, far, with_voice);
  EXPECT_LT(Db(out_voiced.data() + tail_from, tail), Db(out_plain.data() + tail_from, tail) + 1.0);
}

// A quiet talker alone is lifted towards the target (voiced speech 20 dB below full scale with
// 5 dB headroom: its peaks sit at the headroom), starting from the initial gain and moving at
// no more than 6 dB per second.
TEST(AudioProcessingTest, DigitalGainLiftsAQuietTalkerAsTheTargetAsks) {
  const size_t n = 12 * 48000;
  auto voice = Voice(n, 0.003f);  // about -50 dBFS while voiced
  auto mic = Noise(n, 0.0001f, 7);
  for (size_t i = 0; i < n; ++i) mic[i] += voice[i];
  auto apm = NodeDefaults();
  auto out = ProcessAll(*apm, std::vector<float>(n, 0.f), mic);
  const size_t second = 48000;
  auto lift = [&](size_t at) {
    return Db(out.data() + at * second, 9600) - Db(mic.data() + at * second, 9600);
  };
  // A second in, the first syllables have started from the initial gain.
  EXPECT_GT(lift(1), 13.0);
  EXPECT_LT(lift(1), 21.5);
  // From there on at most 6 dB more per second.
  for (size_t at = 2; at < 6; ++at) EXPECT_LT(lift(at), lift(at - 1) + 6.5) << at;
  // At the end the voice sits near the target.
  const size_t from = 10 * second;
  const double voiced_level = Db(out.data() + from, 9600);
  EXPECT_NEAR(voiced_level, -20.0, 3.0);
}

// The gain a talker starts from is set by the level of the quarter second that arms it, not by
// its first confident frame: a first syllable that starts 30 dB louder than the talk (a plosive,
// a laugh) must not cut the gain the rest of the talk needs and leave it to climb back at the
// limited rate.
TEST(AudioProcessingTest, DigitalGainStartsFromMoreThanTheFirstFrame) {
  const size_t n = 4 * 48000, start = 24000, loud = 1440;  // from 0.5 s, 30 ms
  auto voice = Voice(n, 0.003f);  // about -50 dBFS while voiced
  auto mic = Noise(n, 0.0001f, 7);
  for (size_t i = start; i < n; ++i) mic[i] += voice[i - start];
  auto popped = mic;
  for (size_t i = 0; i < loud; ++i) popped[start + i] += 30.f * voice[i];
  auto plain = NodeDefaults();
  auto out_plain = ProcessAll(*plain, std::vector<float>(n, 0.f), mic);
  auto with_pop = NodeDefaults();
  auto out_popped = ProcessAll(*with_pop, std::vector<float>(n, 0.f), popped);
  const size_t second = 48000;
  const double lift_plain = Db(out_plain.data() + second, 9600) - Db(mic.data() + second, 9600);
  const double lift_popped =
      Db(out_popped.data() + second, 9600) - Db(popped.data() + second, 9600);
  EXPECT_GT(lift_popped, lift_plain - 4.0) << lift_plain;
}

}  // namespace
}  // namespace sonalith::apm
