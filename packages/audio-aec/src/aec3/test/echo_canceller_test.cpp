#include "echo_canceller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::Echo;
using testing::PowerDb;
using testing::WhiteNoise;

struct RunResult {
  std::vector<float> output;
  EchoCanceller::Metrics metrics;
};

RunResult RunFrames(EchoCanceller& aec, const std::vector<float>& render,
              const std::vector<float>& capture) {
  RunResult r;
  r.output.resize(capture.size());
  for (size_t i = 0; i + kFrameSize <= capture.size(); i += kFrameSize) {
    EXPECT_TRUE(aec.HandleRender({render.data() + i, kFrameSize}).ok());
    EXPECT_TRUE(aec.ProcessCapture({capture.data() + i, kFrameSize}, false,
                                   {r.output.data() + i, kFrameSize}, &r.metrics)
                    .ok());
  }
  return r;
}

std::unique_ptr<EchoCanceller> MakeCanceller(bool high_pass = false) {
  EchoCanceller::Params params;
  params.high_pass_filter = high_pass;
  const char* error = nullptr;
  auto aec = EchoCanceller::Create(params, &error);
  EXPECT_NE(aec, nullptr) << error;
  return aec;
}

TEST(EchoCancellerTest, RemovesDelayedEchoOfNoise) {
  constexpr size_t kSeconds = 6;
  constexpr size_t kDelay = 4800;  // 100 ms
  auto render = WhiteNoise(kSeconds * kSampleRateHz, 0.1f, 1);
  std::vector<float> path = {0.5f, 0.f, 0.f, -0.2f, 0.1f};
  auto capture = Echo(render, path, kDelay);
  auto aec = MakeCanceller();
  RunResult r = RunFrames(*aec, render, capture);

  const size_t tail = 2 * kSampleRateHz;
  const size_t start = capture.size() - tail;
  double erle = PowerDb(capture.data() + start, tail) - PowerDb(r.output.data() + start, tail);
  EXPECT_GT(erle, 30.0);
  EXPECT_EQ(r.metrics.delay_ms, 100);
  EXPECT_GT(r.metrics.echo_return_loss_enhancement, 10.0);
  EXPECT_NEAR(r.metrics.echo_return_loss, 6.0, 1.5);  // path energy 0.3 is about -5.2 dB
}

TEST(EchoCancellerTest, PassesNearEndWithoutRender) {
  auto nearend = WhiteNoise(2 * kSampleRateHz, 0.05f, 7);
  std::vector<float> silence(nearend.size(), 0.f);
  auto aec = MakeCanceller();
  RunResult r = RunFrames(*aec, silence, nearend);
  const size_t start = kSampleRateHz;
  double loss = PowerDb(nearend.data() + start, kSampleRateHz) -
                PowerDb(r.output.data() + start, kSampleRateHz);
  EXPECT_NEAR(loss, 0.0, 0.5);
  EXPECT_EQ(r.metrics.delay_ms, -1);
}

// Voice-band noise: most of its power under 1.5 kHz, where speech carries most of its own.
std::vector<float> VoiceBandNoise(size_t n, float amplitude, uint32_t seed) {
  auto x = WhiteNoise(n, amplitude, seed);
  BiquadCascade<2> low_pass({BiquadDesign::LowPass(1500.0, kSampleRateHz, 0.54119610),
                             BiquadDesign::LowPass(1500.0, kSampleRateHz, 1.30656296)});
  low_pass.Process(x.data(), x.data(), n);
  return x;
}

// Once the echo path is learned, a near end as loud as the echo comes through double talk
// no more than 6 dB down.
TEST(EchoCancellerTest, KeepsNearEndInDoubleTalk) {
  constexpr size_t kDelay = 4800;  // 100 ms
  const size_t n = 7 * kSampleRateHz;
  const size_t talk_from = 4 * kSampleRateHz;
  auto render = VoiceBandNoise(n, 0.2f, 11);
  auto capture = Echo(render, {0.5f, 0.f, 0.2f}, kDelay);
  auto nearend = VoiceBandNoise(n, 0.14f, 12);
  for (size_t i = 0; i < talk_from; ++i) nearend[i] = 0.f;
  for (size_t i = 0; i < n; ++i) capture[i] += nearend[i];
  auto aec = MakeCanceller();
  RunResult r = RunFrames(*aec, render, capture);

  // Measured after the detector's first half second of double talk.
  const size_t from = talk_from + kSampleRateHz / 2, length = n - from - kBlockSize;
  const double echo_db = PowerDb(capture.data() + kSampleRateHz, 3 * kSampleRateHz);
  const double near_db = PowerDb(nearend.data() + from, length);
  ASSERT_NEAR(near_db, echo_db, 2.0);
  // The output lags by one block.
  EXPECT_GT(PowerDb(r.output.data() + from + kBlockSize, length) - near_db, -6.0);
}

// A caller may hand over one frame of garbage: NaN, infinities, or values far beyond full
// scale, in the render and the capture alike. The output must stay finite, and the canceller
// must go on cancelling as before rather than carry the values in its running state.
TEST(EchoCancellerTest, AFrameOfGarbageDoesNotStayInItsState) {
  const float kGarbage[] = {NAN, INFINITY, -INFINITY, 1e20f, -1e6f};
  constexpr size_t kDelay = 4800;
  const size_t n = 8 * kSampleRateHz, bad_frame = 4 * kSampleRateHz;
  for (float garbage : kGarbage) {
    auto render = WhiteNoise(n, 0.1f, 21);
    auto capture = Echo(render, {0.5f, 0.f, -0.2f}, kDelay);
    for (size_t i = bad_frame; i < bad_frame + kFrameSize; ++i) render[i] = capture[i] = garbage;
    auto aec = MakeCanceller(true);
    RunResult r = RunFrames(*aec, render, capture);

    size_t non_finite = 0;
    for (float v : r.output) non_finite += std::isfinite(v) ? 0 : 1;
    EXPECT_EQ(non_finite, 0u) << garbage;
    const size_t tail = 2 * kSampleRateHz, start = n - tail;
    EXPECT_GT(PowerDb(capture.data() + start, tail) - PowerDb(r.output.data() + start, tail), 30.0)
        << garbage;
  }
}

TEST(EchoCancellerTest, RejectsUnsupportedParameters) {
  struct Case {
    const char* name;
    void (*change)(EchoCanceller::Params&);
  };
  const Case cases[] = {
      {"rate", [](EchoCanceller::Params& p) { p.capture_rate_hz = 16000; }},
      {"channels", [](EchoCanceller::Params& p) { p.render_channels = 2; }},
      {"noise suppression", [](EchoCanceller::Params& p) { p.noise_suppression = true; }},
      {"gain control", [](EchoCanceller::Params& p) { p.gain_control = true; }},
      {"config", [](EchoCanceller::Params& p) { p.config.erle.min = 0.f; }},
  };
  for (const Case& c : cases) {
    EchoCanceller::Params params;
    c.change(params);
    const char* error = nullptr;
    EXPECT_EQ(EchoCanceller::Create(params, &error), nullptr) << c.name;
    EXPECT_NE(error, nullptr) << c.name;
  }
}

TEST(EchoCancellerTest, RejectsWrongFrameLengths) {
  auto aec = MakeCanceller();
  std::vector<float> in(481), out(480);
  EXPECT_FALSE(aec->HandleRender({in.data(), 479}).ok());
  EXPECT_FALSE(aec->ProcessCapture({in.data(), 481}, false, out, nullptr).ok());
  EXPECT_FALSE(aec->ProcessCapture({in.data(), 480}, false, {out.data(), 479}, nullptr).ok());
}

}  // namespace
}  // namespace sonalith::aec3
