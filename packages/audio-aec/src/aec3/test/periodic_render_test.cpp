#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "echo_canceller.h"
#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

// A 140 Hz harmonic tone in half-wave syllables that repeat exactly every 1/3.1 s: a render
// that looks alike at its true lag and at lags whole periods later.
std::vector<float> PeriodicSyllables(size_t n, int harmonics) {
  std::vector<float> out(n);
  const double two_pi = 2.0 * std::numbers::pi;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRateHz;
    const double envelope = 0.12 * std::max(0.0, std::sin(two_pi * 3.1 * t));
    double tone = 0.0;
    for (int h = 1; h <= harmonics; ++h) tone += std::sin(h * two_pi * 140.0 * t) / h;
    out[i] = static_cast<float>(envelope * tone);
  }
  return out;
}

// The delay must not lock onto a later repetition of the render: it is either found within one
// pitch period or not reported, and the echo is removed either way.
TEST(PeriodicRenderTest, DoesNotLockOntoALaterRepetition) {
  constexpr size_t kDelay = 2400;  // 50 ms
  constexpr int kPitchPeriodMs = 8;
  for (int harmonics : {3, 20}) {
    const size_t n = 10 * kSampleRateHz;
    auto render = PeriodicSyllables(n, harmonics);
    auto capture = testing::Echo(render, {0.5f}, kDelay);
    EchoCanceller::Params params;
    params.high_pass_filter = true;
    const char* error = nullptr;
    auto aec = EchoCanceller::Create(params, &error);
    ASSERT_NE(aec, nullptr) << error;
    std::vector<float> out(n);
    EchoCanceller::Metrics metrics;
    for (size_t i = 0; i + kFrameSize <= n; i += kFrameSize) {
      ASSERT_TRUE(aec->HandleRender({render.data() + i, kFrameSize}).ok());
      ASSERT_TRUE(aec->ProcessCapture({capture.data() + i, kFrameSize}, false,
                                      {out.data() + i, kFrameSize}, &metrics)
                      .ok());
    }
    if (metrics.delay_ms >= 0) {
      EXPECT_NEAR(metrics.delay_ms, 50, kPitchPeriodMs) << harmonics;
    }
    const size_t tail = 3 * kSampleRateHz, start = n - tail;
    const double erle = testing::PowerDb(capture.data() + start, tail) -
                        testing::PowerDb(out.data() + start, tail);
    EXPECT_GT(erle, 30.0) << harmonics;
  }
}

}  // namespace
}  // namespace sonalith::aec3
