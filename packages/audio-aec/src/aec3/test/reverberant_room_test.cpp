// Rooms where no tap of the echo path stands out: the delay must still be found, followed
// across a jump, and not taken from a harmonic far end's repetitions or before the echo.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "echo_canceller.h"
#include "render_delay_estimator.h"
#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::PowerDb;
using testing::WhiteNoise;

constexpr size_t kMs = kSampleRateHz / 1000;

struct Tap {
  size_t at;
  float gain;
};

// Decaying random response (60 dB per rt60) rising over its first 3 ms, of total energy
// `energy`, cut off where it has decayed by 20 dB. One tap in four is kept, which keeps the
// convolution cheap and still lets no tap stand out.
std::vector<Tap> ReverberantResponse(float rt60_s, float energy, uint32_t seed) {
  constexpr size_t kSpacing = 4;
  const size_t length = static_cast<size_t>(rt60_s / 3.f * kSampleRateHz);
  auto noise = WhiteNoise(length, 1.f, seed);
  std::vector<Tap> h;
  double sum = 0.0;
  for (size_t i = 0; i < length; i += kSpacing) {
    const float t = static_cast<float>(i) / kSampleRateHz;
    const float g = noise[i] * std::exp(-6.9078f * t / rt60_s) * (1.f - std::exp(-t / 0.003f));
    h.push_back({i, g});
    sum += static_cast<double>(g) * g;
  }
  const float scale = static_cast<float>(std::sqrt(energy / sum));
  for (Tap& tap : h) tap.gain *= scale;
  return h;
}

// Adds x delayed by `delay` and convolved with h into y, for output samples [from, to).
void AddEcho(const std::vector<float>& x, const std::vector<Tap>& h, size_t delay, size_t from,
             size_t to, std::vector<float>& y) {
  for (const Tap& tap : h) {
    const size_t shift = delay + tap.at;
    for (size_t n = std::max(from, shift); n < to; ++n) y[n] += tap.gain * x[n - shift];
  }
}

// White noise in bursts of 400 ms with 200 ms pauses: a far end with gaps.
std::vector<float> NoiseBursts(size_t n, float amplitude, uint32_t seed) {
  auto x = WhiteNoise(n, amplitude, seed);
  for (size_t i = 0; i < n; ++i) {
    if (i % (600 * kMs) >= 400 * kMs) x[i] = 0.f;
  }
  return x;
}

// Voiced syllables: a pulse train whose pitch wanders between 100 and 160 Hz, through two
// formant resonators, 250 ms on and 100 ms off.
std::vector<float> HarmonicSpeech(size_t n, uint32_t seed) {
  auto jitter = WhiteNoise(n, 1.f, seed);
  std::vector<float> out(n, 0.f);
  float phase = 0.f, y1[2] = {}, y2[2] = {};
  const float formants[2] = {600.f, 1700.f};
  for (size_t i = 0; i < n; ++i) {
    const size_t syllable = i / (350 * kMs);
    const bool voiced = i % (350 * kMs) < 250 * kMs;
    const float pitch = 130.f + 30.f * std::sin(0.7f * static_cast<float>(syllable) +
                                                static_cast<float>(i) * 2e-4f);
    phase += pitch / kSampleRateHz;
    float excitation = 0.01f * jitter[i];
    if (phase >= 1.f) {
      phase -= 1.f;
      excitation += 1.f;
    }
    float sum = 0.f;
    for (int f = 0; f < 2; ++f) {
      const float r = 0.97f;
      const float w = 2.f * std::numbers::pi_v<float> * formants[f] / kSampleRateHz;
      const float y = excitation + 2.f * r * std::cos(w) * y1[f] - r * r * y2[f];
      y2[f] = y1[f];
      y1[f] = y;
      sum += y;
    }
    out[i] = voiced ? 0.02f * sum : 0.f;
  }
  return out;
}

struct RoomRun {
  std::vector<float> output;
  std::vector<int> delay_ms;  // per frame
};

RoomRun Process(const std::vector<float>& render, const std::vector<float>& capture) {
  EchoCanceller::Params params;
  params.high_pass_filter = true;
  const char* error = nullptr;
  auto aec = EchoCanceller::Create(params, &error);
  EXPECT_NE(aec, nullptr) << error;
  RoomRun run;
  run.output.resize(capture.size());
  EchoCanceller::Metrics metrics;
  for (size_t i = 0; i + kFrameSize <= capture.size(); i += kFrameSize) {
    EXPECT_TRUE(aec->HandleRender({render.data() + i, kFrameSize}).ok());
    EXPECT_TRUE(aec->ProcessCapture({capture.data() + i, kFrameSize}, false,
                                    {run.output.data() + i, kFrameSize}, &metrics)
                    .ok());
    run.delay_ms.push_back(metrics.delay_ms);
  }
  return run;
}

double ReductionDb(const std::vector<float>& capture, const RoomRun& run, size_t from, size_t to) {
  return PowerDb(capture.data() + from, to - from) - PowerDb(run.output.data() + from, to - from);
}

TEST(ReverberantRoomTest, FindsTheDelayWithoutADominantTapAndRemovesTheEcho) {
  struct Case {
    float rt60_s;
    size_t delay_ms;
    bool harmonic;
  } cases[] = {
      {0.3f, 70, false},
      {0.5f, 150, false},
      {0.3f, 250, true},
      // The echo's first 30 ms fall in one lag range of the delay search, its tail in the next.
      {0.6f, 75, false},
      {0.6f, 175, false},
      // The lag range after the echo's explains a harmonic echo through the render's repetition
      // in the pauses between syllables.
      {0.3f, 75, true},
      // Locked on such a repetition for a while, the filter leaves echo that reads as a talker.
      {0.3f, 80, true},
  };
  for (const Case& c : cases) {
    const size_t n = 6 * kSampleRateHz;
    auto render = c.harmonic ? HarmonicSpeech(n, 3) : NoiseBursts(n, 0.1f, 3);
    std::vector<float> capture(n, 0.f);
    AddEcho(render, ReverberantResponse(c.rt60_s, 0.5f, 5), c.delay_ms * kMs, 0, n, capture);
    RoomRun run = Process(render, capture);
    SCOPED_TRACE(::testing::Message() << "RT60 " << std::lround(c.rt60_s * 1000.f)
                                    << " ms, echo " << c.delay_ms << " ms late"
                                    << (c.harmonic ? ", harmonic" : ""));

    // Nothing is reported before the echo has arrived.
    for (size_t f = 0; f < c.delay_ms / 10; ++f) EXPECT_EQ(run.delay_ms[f], -1);
    // The response rises over its first milliseconds; the estimate may sit a little into it.
    EXPECT_GE(run.delay_ms.back(), static_cast<int>(c.delay_ms) - 5);
    EXPECT_LE(run.delay_ms.back(), static_cast<int>(c.delay_ms) + 8);
    EXPECT_GT(ReductionDb(capture, run, 3 * kSampleRateHz, n), 20.0);
  }
}

// A harmonic far end lets a lag range explain the echo through the render's repetitions, pitch
// period after pitch period, with its strongest taps at the end of the range. The onset read
// there lies some 130 ms after the echo's start, where a filter aligned on it removes almost none
// of the echo.
TEST(ReverberantRoomTest, DoesNotReadAHarmonicEchoAtTheEndOfALagRange) {
  for (uint32_t seed : {13u, 21u}) {
    const size_t n = 8 * kSampleRateHz;
    auto render = HarmonicSpeech(n, seed);
    std::vector<float> capture = WhiteNoise(n, 0.0005f, seed + 2);
    AddEcho(render, ReverberantResponse(0.5f, 0.4f, seed + 1), 70 * kMs, 0, n, capture);
    RoomRun run = Process(render, capture);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    EXPECT_GE(run.delay_ms.back(), 65);
    EXPECT_LE(run.delay_ms.back(), 78);
    EXPECT_GT(ReductionDb(capture, run, n - 3 * kSampleRateHz, n), 25.0);
  }
}

TEST(ReverberantRoomTest, FollowsADelayJumpWithinASecond) {
  const size_t n = 10 * kSampleRateHz, jump = 5 * kSampleRateHz;
  auto render = NoiseBursts(n, 0.1f, 8);
  auto room = ReverberantResponse(0.35f, 0.5f, 9);
  // Background noise 35 dB below the echo bounds the steady state, as in a room.
  std::vector<float> capture = WhiteNoise(n, 0.001f, 10);
  AddEcho(render, room, 70 * kMs, 0, jump, capture);
  AddEcho(render, room, 150 * kMs, jump, n, capture);
  RoomRun run = Process(render, capture);

  const int before = run.delay_ms[jump / kFrameSize - 1];
  EXPECT_GE(before, 65);
  EXPECT_LE(before, 78);
  const int after = run.delay_ms[(jump + kSampleRateHz) / kFrameSize];
  EXPECT_GE(after, 145);
  EXPECT_LE(after, 158);
  EXPECT_GT(ReductionDb(capture, run, jump + kSampleRateHz, jump + 2 * kSampleRateHz), 25.0);
  EXPECT_GT(ReductionDb(capture, run, n - 2 * kSampleRateHz, n), 25.0);
}

// A harmonic far end lets a filter aligned on the old delay explain part of the new echo through
// the render's repetitions: until the new delay has proved itself, the echo must stay suppressed.
TEST(ReverberantRoomTest, KeepsAHarmonicEchoSuppressedAcrossADelayJump) {
  const size_t n = 12 * kSampleRateHz, jump = 6 * kSampleRateHz;
  auto render = HarmonicSpeech(n, 21);
  auto room = ReverberantResponse(0.35f, 0.4f, 22);
  std::vector<float> capture = WhiteNoise(n, 0.0005f, 23);
  AddEcho(render, room, 70 * kMs, 0, jump, capture);
  AddEcho(render, room, 150 * kMs, jump, n, capture);
  RoomRun run = Process(render, capture);

  // From a second after the jump on, no half second lets the echo through.
  const size_t window = kSampleRateHz / 2;
  for (size_t from = jump + kSampleRateHz; from + window <= n; from += window) {
    EXPECT_GT(ReductionDb(capture, run, from, from + window), 25.0) << from / kSampleRateHz;
  }
  const int after = run.delay_ms.back();
  EXPECT_GE(after, 145);
  EXPECT_LE(after, 158);
}

// An echo that moves 80 ms later within the span of the lag range that holds it leaves that range
// explaining the capture as well as before, and its neighbour sharing the echo's tail: no other
// range wins, and the onsets the two read take turns. The range's own onset, moved away from the
// locked one while the taps there fade, is where the echo went. 305 ms lies where two ranges
// overlap: the earlier, holding only the echo's first milliseconds, must not hide the move. In
// the longest room the moved echo is first called a near end, which pauses the search.
TEST(ReverberantRoomTest, FollowsAnEchoThatMovesWithinItsLagRange) {
  struct Room {
    float rt60_s;
    uint32_t seed;
    double min_reduction_db = 30.0;
  };
  for (Room room : {Room{0.25f, 41}, Room{0.35f, 61}, Room{0.35f, 71}, Room{0.5f, 71, 20.0}}) {
    const size_t n = 12 * kSampleRateHz, jump = 6 * kSampleRateHz;
    auto render = HarmonicSpeech(n, room.seed);
    auto response = ReverberantResponse(room.rt60_s, 0.4f, room.seed + 1);
    std::vector<float> capture = WhiteNoise(n, 0.0005f, room.seed + 2);
    AddEcho(render, response, 305 * kMs, 0, jump, capture);
    AddEcho(render, response, 385 * kMs, jump, n, capture);
    RoomRun run = Process(render, capture);
    const long rt60_ms = std::lround(room.rt60_s * 1000.f);
    SCOPED_TRACE(::testing::Message() << "RT60 " << rt60_ms << " ms, seed " << room.seed);
    EXPECT_GE(run.delay_ms.back(), 380);
    EXPECT_LE(run.delay_ms.back(), 393);
    EXPECT_GT(ReductionDb(capture, run, n - 3 * kSampleRateHz, n), room.min_reduction_db);
  }
}

// An echo that starts just before a lag range boundary holds its start in one range and its
// reverberant bulk in the next, which then wins most updates and reads the onset at its own first
// lag, up to 20 ms late. The estimate must come to rest at the echo's start.
TEST(ReverberantRoomTest, FindsAnEchoStartingJustBeforeALagRangeBoundary) {
  for (size_t delay_ms : {80u, 88u, 188u, 288u}) {
    const size_t n = 8 * kSampleRateHz;
    const auto seed = static_cast<uint32_t>(delay_ms);
    auto render = HarmonicSpeech(n, seed + 7);
    std::vector<float> capture = WhiteNoise(n, 0.0005f, 33);
    AddEcho(render, ReverberantResponse(0.3f, 0.5f, seed + 5), delay_ms * kMs, 0, n, capture);
    // The canceller feeds its delay search 16-bit sample values.
    for (float& v : render) v *= kSampleScale;
    for (float& v : capture) v *= kSampleScale;
    RenderDelayEstimator estimator{EchoCanceller3Config()};
    for (size_t i = 0; i + kBlockSize <= n; i += kBlockSize) {
      estimator.Update(render.data() + i, capture.data() + i, true, false);
    }
    ASSERT_TRUE(estimator.delay_samples().has_value()) << delay_ms << " ms";
    const float found_ms = *estimator.delay_samples() / static_cast<float>(kMs);
    EXPECT_GE(found_ms, static_cast<float>(delay_ms) - 5.f) << delay_ms << " ms";
    EXPECT_LE(found_ms, static_cast<float>(delay_ms) + 8.f) << delay_ms << " ms";
  }
}

// A near-end talker over the far end costs the filter its convergence in a reverberant room,
// and harmonic speech pauses between syllables, where the detector lets go of the near end. The
// talker must come through each syllable all the same, also when it stands only 0-3 dB above the
// echo of a long room, where the filter removes little of the echo and the residual estimate
// leans on the room's model.
TEST(ReverberantRoomTest, KeepsANearEndTalkerOverTheFarEnd) {
  struct Case {
    float rt60_s;
    size_t delay_ms;
    float echo_energy;
    size_t talk_from_ms;
    float talker_gain;
    double above_echo_db;
    uint32_t seed = 31;  // the far end's; the room's and the talker's follow it
  } cases[] = {
      {0.4f, 150, 0.3f, 4000, 1.f, 5.0},
      {0.6f, 250, 0.5f, 4000, 1.f, 3.3},
      {0.5f, 180, 0.5f, 2500, 0.84f, 1.7},
      {0.5f, 250, 0.5f, 4000, 0.85f, 1.7},
      {0.6f, 250, 0.5f, 4000, 0.7f, 0.1},
      // Behind a filter that still reads converged, the talker's first syllables passed the
      // linear stage whole and were learned as the room's echo.
      {0.6f, 100, 0.5f, 4000, 0.7f, 0.8, 61},
  };
  for (const Case& c : cases) {
    const size_t n = 8 * kSampleRateHz, talk_from = c.talk_from_ms * kMs;
    const size_t talk_to = 7 * kSampleRateHz;
    auto render = HarmonicSpeech(n, c.seed);
    std::vector<float> capture = WhiteNoise(n, 0.0005f, 33);
    AddEcho(render, ReverberantResponse(c.rt60_s, c.echo_energy, c.seed + 1), c.delay_ms * kMs,
            0, n, capture);
    // The talker starts its syllables 170 ms out of step with the far end.
    std::vector<float> talker(n, 0.f);
    const auto speech = HarmonicSpeech(n, c.seed + 3);
    for (size_t i = talk_from; i < talk_to; ++i) {
      talker[i] = c.talker_gain * speech[i - talk_from + 170 * kMs];
    }
    for (size_t i = 0; i < n; ++i) capture[i] += talker[i];
    RoomRun run = Process(render, capture);

    // After the detector's first half second.
    const size_t from = talk_from + kSampleRateHz / 2, length = talk_to - from;
    const double echo_db = PowerDb(capture.data() + kSampleRateHz, talk_from - kSampleRateHz);
    const double talker_db = PowerDb(talker.data() + from, length);
    SCOPED_TRACE(::testing::Message()
                 << c.rt60_s << " s, " << c.delay_ms << " ms, seed " << c.seed);
    ASSERT_NEAR(talker_db - echo_db, c.above_echo_db, 1.0);
    EXPECT_GT(PowerDb(run.output.data() + from, length) - talker_db, -3.0);
  }
}

// Behind a usable filter in a long room, the residual estimate's tail beyond the filter stood
// above the whole capture and took a talker 3 dB above the echo down by 28 dB. It must come
// through within 3 dB.
TEST(ReverberantRoomTest, DoesNotLoseATalkerUnderTheTailEstimate) {
  const size_t n = 8 * kSampleRateHz, talk_from = 3500 * kMs, talk_to = 7 * kSampleRateHz;
  auto render = HarmonicSpeech(n, 32);
  std::vector<float> capture = WhiteNoise(n, 0.0005f, 33);
  AddEcho(render, ReverberantResponse(0.7f, 0.5f, 42), 100 * kMs, 0, n, capture);
  std::vector<float> talker(n, 0.f);
  const auto speech = HarmonicSpeech(n, 52);
  for (size_t i = talk_from; i < talk_to; ++i) talker[i] = speech[i - talk_from + 170 * kMs];
  for (size_t i = 0; i < n; ++i) capture[i] += talker[i];
  RoomRun run = Process(render, capture);

  const size_t from = talk_from + kSampleRateHz / 2, length = talk_to - from;
  const double echo_db = PowerDb(capture.data() + kSampleRateHz, talk_from - kSampleRateHz);
  const double talker_db = PowerDb(talker.data() + from, length);
  ASSERT_NEAR(talker_db - echo_db, 3.2, 0.5);
  EXPECT_GT(PowerDb(run.output.data() + from, length) - talker_db, -3.0);
}

// When the echo path changes (another room, 6 dB louder, at another delay), the filter learns
// the new room within a second, but the echo's tail in the far end's pauses is what the filter
// modelled last: a second after the change, the pauses must be as quiet as they are at the end.
TEST(ReverberantRoomTest, SuppressesTheNewRoomsTailInThePausesWithinASecond) {
  const size_t n = 10 * kSampleRateHz, change = 5 * kSampleRateHz;
  auto render = NoiseBursts(n, 0.1f, 41);
  std::vector<float> capture = WhiteNoise(n, 0.0005f, 42);
  AddEcho(render, ReverberantResponse(0.4f, 0.3f, 43), 80 * kMs, 0, change, capture);
  AddEcho(render, ReverberantResponse(0.4f, 1.2f, 44), 95 * kMs, change, n, capture);
  RoomRun run = Process(render, capture);

  const double settled = ReductionDb(capture, run, n - 2 * kSampleRateHz, n);
  for (size_t from = change + kSampleRateHz; from + kSampleRateHz <= n; from += kSampleRateHz / 2) {
    EXPECT_GT(ReductionDb(capture, run, from, from + kSampleRateHz), settled - 3.0)
        << static_cast<double>(from) / kSampleRateHz;
  }
}

}  // namespace
}  // namespace sonalith::aec3
