#include "highpass/highpass_biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace sonalith {
namespace {

// A deterministic, broadband test signal with a DC offset.
std::vector<float> TestSignal(size_t n) {
  std::vector<float> s(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    s[i] = 0.25f + 0.5f * std::sin(0.01f * static_cast<float>(i)) + 0.1f * noise;
  }
  return s;
}

bool BitEqual(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST(HighpassBiquad, StartsAsIdentityWithEmptyDesign) {
  HighpassBiquad hp;
  EXPECT_EQ(hp.b0, 1.0);
  EXPECT_EQ(hp.b1, 0.0);
  EXPECT_EQ(hp.b2, 0.0);
  EXPECT_EQ(hp.a1, 0.0);
  EXPECT_EQ(hp.a2, 0.0);
  EXPECT_EQ(hp.sample_rate, 0.0);
  EXPECT_EQ(hp.cutoff_hz, 0.0);
}

TEST(HighpassBiquad, DesignAt100HzFor48kHzHasExactCoefficients) {
  HighpassBiquad hp;
  hp.design(100.0, 48000.0);
  // Reference values computed independently in double precision.
  EXPECT_EQ(hp.b0, 0x1.fb4836d588f1ap-1);
  EXPECT_EQ(hp.b1, -0x1.fb4836d588f1ap+0);
  EXPECT_EQ(hp.b2, 0x1.fb4836d588f1ap-1);
  EXPECT_EQ(hp.a1, -0x1.fb42a6ac48a33p+0);
  EXPECT_EQ(hp.a2, 0x1.f69b8dfd92802p-1);
  EXPECT_EQ(hp.b1, -2.0 * hp.b0);
  EXPECT_EQ(hp.cutoff_hz, 100.0);
  EXPECT_EQ(hp.sample_rate, 48000.0);
}

TEST(HighpassBiquad, ZeroCutoffAtRealRateIsDesignedByTheFormulas) {
  HighpassBiquad hp;
  hp.design(0.0, 48000.0);
  EXPECT_EQ(hp.b0, 1.0);
  EXPECT_EQ(hp.b1, -2.0);
  EXPECT_EQ(hp.b2, 1.0);
  EXPECT_EQ(hp.a1, -2.0);
  EXPECT_EQ(hp.a2, 1.0);
}

TEST(HighpassBiquad, ZeroZeroDesignKeepsIdentityBitForBit) {
  HighpassBiquad hp;
  hp.design(0.0, 0.0);
  std::vector<float> in = TestSignal(1000);
  in[7] = 1e-40f;  // subnormal
  std::vector<float> out = in;
  hp.filter(out);
  EXPECT_TRUE(BitEqual(in, out));

  // -0.0 comes back as +0.0 (adding the zero products), which is still the same value.
  std::vector<float> negative_zero = {-0.0f};
  hp.filter(negative_zero);
  EXPECT_EQ(negative_zero[0], 0.0f);
}

TEST(HighpassBiquad, RedesignOnlyWhenTheDesignChangesAndNeverTouchesState) {
  HighpassBiquad hp;
  hp.design(100.0, 48000.0);
  std::vector<float> block = TestSignal(64);
  hp.filter(block);
  const HighpassBiquad before = hp;

  hp.b0 = 42.0;  // marker: an unchanged design must not recompute
  hp.design(100.0, 48000.0);
  EXPECT_EQ(hp.b0, 42.0);

  hp.design(200.0, 48000.0);
  EXPECT_NE(hp.b0, 42.0);
  EXPECT_NE(hp.a1, before.a1);
  EXPECT_EQ(hp.x1, before.x1);
  EXPECT_EQ(hp.x2, before.x2);
  EXPECT_EQ(hp.y1, before.y1);
  EXPECT_EQ(hp.y2, before.y2);

  // NaN never compares equal, so it is designed every time.
  hp.design(std::nan(""), 48000.0);
  EXPECT_TRUE(std::isnan(hp.b0));
}

TEST(HighpassBiquad, UnitImpulseGivesTheDirectFormResponse) {
  HighpassBiquad hp;
  hp.design(100.0, 48000.0);
  std::vector<float> block = {1.0f, 0.0f, 0.0f};
  hp.filter(block);
  const double y0 = hp.b0;
  const double y1 = hp.b1 - hp.a1 * y0;
  const double y2 = hp.b2 - hp.a1 * y1 - hp.a2 * y0;
  EXPECT_EQ(block[0], static_cast<float>(y0));
  EXPECT_EQ(block[1], static_cast<float>(y1));
  EXPECT_EQ(block[2], static_cast<float>(y2));
}

TEST(HighpassBiquad, DcDecaysTowardsZero) {
  HighpassBiquad hp;
  hp.design(100.0, 48000.0);
  std::vector<float> dc(48000, 0.5f);
  hp.filter(dc);
  EXPECT_GT(dc[0], 0.4f);
  EXPECT_LT(std::fabs(dc.back()), 1e-6f);
}

TEST(HighpassBiquad, SplitBlocksGiveTheSameSamplesAsOneBlock) {
  const std::vector<float> signal = TestSignal(1000);
  HighpassBiquad whole;
  whole.design(120.0, 48000.0);
  std::vector<float> expected = signal;
  whole.filter(expected);

  for (size_t split : {size_t{0}, size_t{1}, size_t{479}, size_t{480}, size_t{999}, size_t{1000}}) {
    SCOPED_TRACE(split);
    HighpassBiquad pieces;
    pieces.design(120.0, 48000.0);
    std::vector<float> out = signal;
    pieces.filter(std::span<float>(out).first(split));
    pieces.filter(std::span<float>(out).subspan(split));
    EXPECT_TRUE(BitEqual(out, expected));
  }
}

TEST(HighpassBiquad, EmptyBlockLeavesStateUnchanged) {
  HighpassBiquad hp;
  hp.design(100.0, 48000.0);
  std::vector<float> block = TestSignal(10);
  hp.filter(block);
  const HighpassBiquad before = hp;
  hp.filter(std::span<float>());
  EXPECT_EQ(std::memcmp(&before, &hp, sizeof hp), 0);
}

TEST(HighpassBiquad, ClearMatchesAFreshFilterAndKeepsCoefficients) {
  const std::vector<float> signal = TestSignal(500);
  HighpassBiquad fresh;
  fresh.design(100.0, 48000.0);
  std::vector<float> expected = signal;
  fresh.filter(expected);

  HighpassBiquad used;
  used.design(100.0, 48000.0);
  std::vector<float> warmup = TestSignal(300);
  used.filter(warmup);
  used.clear();
  EXPECT_EQ(used.x1, 0.0);
  EXPECT_EQ(used.y2, 0.0);
  EXPECT_EQ(used.b0, fresh.b0);
  EXPECT_EQ(used.cutoff_hz, 100.0);
  std::vector<float> out = signal;
  used.filter(out);
  EXPECT_TRUE(BitEqual(out, expected));
}

TEST(HighpassBiquad, NonFiniteSampleIsDroppedAndFilteringRecovers) {
  const float bad_samples[] = {std::nanf(""), INFINITY, -INFINITY};
  for (float bad : bad_samples) {
    HighpassBiquad hit;
    hit.design(100.0, 48000.0);
    std::vector<float> head = TestSignal(64);
    hit.filter(head);
    std::vector<float> poisoned{bad};
    hit.filter(poisoned);
    EXPECT_FALSE(std::isfinite(poisoned[0]));

    // After the bad sample the filter behaves like one that starts from silence.
    HighpassBiquad fresh;
    fresh.design(100.0, 48000.0);
    std::vector<float> after = TestSignal(200);
    std::vector<float> expected = after;
    fresh.filter(expected);
    hit.filter(after);
    EXPECT_TRUE(BitEqual(after, expected)) << "after " << bad;
  }
}

}  // namespace
}  // namespace sonalith
