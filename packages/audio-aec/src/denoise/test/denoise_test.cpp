#include "denoise/denoise.h"

#include <gtest/gtest.h>
#include <rnnoise.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace sonalith {
namespace {

// A voiced tone in steady noise, so that the suppressor has something to do.
std::vector<float> NoisyTone(size_t n, uint32_t seed = 7) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    s[i] = 0.2f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / 48000.0f) + 0.1f * noise;
  }
  return s;
}

std::vector<float> WhiteNoise(size_t n, float amplitude) {
  std::vector<float> s(n);
  uint32_t seed = 99;
  for (auto& x : s) {
    seed = seed * 1664525u + 1013904223u;
    x = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return s;
}

bool BitEqual(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

double Rms(std::span<const float> s) {
  double sum = 0.0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

TEST(Denoise, FrameSizeIsTheSuppressors) {
  EXPECT_EQ(static_cast<size_t>(rnnoise_get_frame_size()), kDenoiseFrameSamples);
}

TEST(Denoise, MatchesTheSuppressorOnFramesScaledToThe16BitRange) {
  const std::vector<float> signal = NoisyTone(1440);
  std::vector<float> out = signal;
  Denoise denoise;
  denoise.process(out);

  DenoiseState* bare = rnnoise_create(nullptr);
  std::vector<float> expected(signal.size());
  float in[480], res[480];
  for (size_t f = 0; f < 3; ++f) {
    for (size_t i = 0; i < 480; ++i) in[i] = signal[f * 480 + i] * 32768.0f;
    rnnoise_process_frame(bare, res, in);
    for (size_t i = 0; i < 480; ++i) expected[f * 480 + i] = res[i] * 0.000030517578125f;
  }
  rnnoise_destroy(bare);
  EXPECT_TRUE(BitEqual(out, expected));
}

TEST(Denoise, BlocksShorterThanAFrameComeBackUnchangedAndKeepTheState) {
  const std::vector<float> frame = NoisyTone(480, 3);
  Denoise reference;
  std::vector<float> expected = frame;
  reference.process(expected);

  for (size_t n : {size_t{0}, size_t{1}, size_t{479}}) {
    SCOPED_TRACE(n);
    Denoise denoise;
    std::vector<float> short_block = NoisyTone(n, 11);
    const std::vector<float> given = short_block;
    denoise.process(short_block);
    EXPECT_TRUE(BitEqual(short_block, given));

    std::vector<float> out = frame;
    denoise.process(out);
    EXPECT_TRUE(BitEqual(out, expected)) << "a short block must not reach the suppressor";
  }
}

TEST(Denoise, OneThousandSamplesSuppressTwoFramesAndLeaveTheTail) {
  const std::vector<float> signal = NoisyTone(1000);
  Denoise two_frames;
  std::vector<float> expected(signal.begin(), signal.begin() + 960);
  two_frames.process(expected);

  Denoise denoise;
  std::vector<float> out = signal;
  denoise.process(out);
  EXPECT_TRUE(BitEqual(std::span(out).first(960), expected));
  EXPECT_TRUE(BitEqual(std::span(out).subspan(960), std::span(signal).subspan(960)));

  // The tail was not kept: the next block starts with the suppressor's third frame.
  const std::vector<float> next = NoisyTone(480, 5);
  std::vector<float> after_tail = next;
  denoise.process(after_tail);
  std::vector<float> after_two = next;
  two_frames.process(after_two);
  EXPECT_TRUE(BitEqual(after_tail, after_two));
}

TEST(Denoise, NineHundredSixtyAtOnceEqualsTwoFramesInTurn) {
  const std::vector<float> signal = NoisyTone(960);
  Denoise whole;
  std::vector<float> once = signal;
  whole.process(once);

  Denoise split;
  std::vector<float> first(signal.begin(), signal.begin() + 480);
  std::vector<float> second(signal.begin() + 480, signal.end());
  split.process(first);
  split.process(second);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_TRUE(BitEqual(once, first));
}

TEST(Denoise, FreshInstancesAgree) {
  Denoise a, b;
  for (int block = 0; block < 4; ++block) {
    std::vector<float> x = NoisyTone(960, 100 + block);
    std::vector<float> y = x;
    a.process(x);
    b.process(y);
    EXPECT_TRUE(BitEqual(x, y));
  }
}

TEST(Denoise, SuppressesSteadyNoise) {
  Denoise denoise;
  std::vector<float> noise = WhiteNoise(48000, 0.05f);
  const double before = Rms(std::span(noise).subspan(24000));
  denoise.process(noise);
  const double after = Rms(std::span(noise).subspan(24000));
  EXPECT_LT(after, 0.25 * before);
}

TEST(Denoise, OneBadSampleDoesNotPoisonLaterFrames) {
  const float bad_samples[] = {std::nanf(""), INFINITY, -INFINITY, 1e20f, -3e38f};
  for (float bad : bad_samples) {
    Denoise denoise;
    std::vector<float> warmup = NoisyTone(4 * kDenoiseFrameSamples);
    denoise.process(warmup);
    std::vector<float> hit = NoisyTone(kDenoiseFrameSamples, 11);
    hit[17] = bad;
    denoise.process(hit);
    std::vector<float> later = NoisyTone(3 * kDenoiseFrameSamples, 23);
    denoise.process(later);
    for (float x : later) ASSERT_TRUE(std::isfinite(x)) << "after " << bad;
  }
}

}  // namespace
}  // namespace sonalith
