#include "matched_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

constexpr size_t kUpdate = 15;  // decimated samples per block
constexpr size_t kLength = 320, kHop = 300, kFilters = 2;

// Noise through a one-pole low-pass: a far end whose spectrum falls as speech's does, which the
// filters learn far more slowly than white noise.
std::vector<float> ColouredNoise(size_t n, float amplitude, uint32_t seed) {
  auto x = testing::WhiteNoise(n, amplitude, seed);
  float y = 0.f;
  for (float& v : x) v = y = 0.95f * y + v;
  return x;
}

// Runs updates [from, to) and returns the share of the capture energy filter 0 explained in
// the last of them.
float RunUpdates(MatchedFilter& filter, const std::vector<float>& render,
                 const std::vector<float>& capture, size_t from, size_t to, float step_scale) {
  float share = 0.f;
  for (size_t u = from; u < to; ++u) {
    filter.AppendRender(render.data() + u * kUpdate, kUpdate);
    filter.Update(capture.data() + u * kUpdate, kUpdate, true, step_scale);
    share = filter.error_reduction(0) / filter.capture_energy();
  }
  return share;
}

// A talker dominating for three seconds (600 updates) is not echo: at the step the delay search
// takes while the near end dominates, the filter holding the echo still explains it the moment
// the talker stops. At the full step it would explain less than nothing, and the echo path
// would read as lost.
TEST(MatchedFilterTest, KeepsTheEchoThroughATalkAtTheNearEndStep) {
  constexpr size_t kWarmUp = 600, kTalk = 600, kDelay = 100;
  const size_t n = (kWarmUp + kTalk + 1) * kUpdate;
  const auto render = ColouredNoise(n, 100.f, 71);
  auto echo = testing::Echo(render, {0.5f, 0.3f, -0.2f}, kDelay);
  auto with_talker = echo;
  const auto talker = ColouredNoise(n, 300.f, 72);
  for (size_t i = kWarmUp * kUpdate; i < n; ++i) with_talker[i] += talker[i];

  struct Case {
    float step_scale;
    bool keeps;
  } cases[] = {{0.03f, true}, {1.f, false}};
  for (const Case& c : cases) {
    MatchedFilter filter(kFilters, kLength, kHop);
    ASSERT_GT(RunUpdates(filter, render, echo, 0, kWarmUp, 1.f), 0.9f);
    RunUpdates(filter, render, with_talker, kWarmUp, kWarmUp + kTalk, c.step_scale);
    const float after = RunUpdates(filter, render, echo, kWarmUp + kTalk, kWarmUp + kTalk + 1, 1.f);
    if (c.keeps) {
      EXPECT_GT(after, 0.8f) << c.step_scale;
    } else {
      EXPECT_LT(after, 0.f) << c.step_scale;
    }
  }
}

}  // namespace
}  // namespace sonalith::aec3
