#include "room_power_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::Filled;

// A room in the power domain: the echo arrives kRoomDelay blocks after the render, at half its
// power, and rings on at a fifth of it, decaying by kDecay per block.
constexpr size_t kRoomDelay = 40;
constexpr float kDecay = 0.9f;

class PowerRoom {
 public:
  // Plays a render block of this power and returns the echo power it and the blocks before it
  // send into the capture.
  float Play(float render) {
    played_.push_front(render);
    if (played_.size() > kRoomDelay + 1) played_.pop_back();
    const float arriving = played_.size() > kRoomDelay ? played_[kRoomDelay] : 0.f;
    const float echo = 0.5f * arriving + 0.2f * reverb_;
    reverb_ = kDecay * reverb_ + arriving;
    return echo;
  }

 private:
  std::deque<float> played_;
  float reverb_ = 0.f;
};

// Speech-like render: bursts of random level, 50 to 400 ms long, with pauses between them.
class BurstyRender {
 public:
  float Next() {
    if (left_ == 0) {
      talking_ = !talking_;
      left_ = 10 + static_cast<int>(Uniform() * 70.f);
      level_ = std::pow(10.f, 6.f + 2.f * Uniform());
    }
    --left_;
    // A band's power varies from block to block as a noise's does (exponentially).
    return talking_ ? -level_ * std::log(1.f - Uniform()) : 0.f;
  }

 private:
  float Uniform() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / 16777216.f;
  }
  uint32_t seed_ = 7;
  bool talking_ = false;
  int left_ = 0;
  float level_ = 0.f;
};

struct Played {
  float predicted;
  float steady;
  float echo;
};

// One block: the model predicts with the alignment at delay_blocks, then learns if asked, from
// a capture that holds the echo times capture_gain.
Played Step(RoomPowerModel& model, PowerRoom& room, float render, size_t delay_blocks,
            bool learn, float capture_gain = 1.f) {
  const float echo = room.Play(render);
  Spectrum predicted, steady;
  model.Predict(Filled(render), delay_blocks, Filled(render), kDecay, predicted);
  model.PredictSteady(steady);
  if (learn) model.Learn(Filled(capture_gain * echo), Filled(0.f));
  return {predicted[kFftBins / 2], steady[kFftBins / 2], echo};
}

// Reorders v.
float Median(std::vector<float>& v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// How the predictions of blocks with audible echo compare with it, in dB.
struct Errors {
  float median_db;          // of the absolute error
  float worst_shortfall_db;  // the most a prediction fell below the echo
  float steady_median_db;   // of the steady prediction's absolute error
};

// How far the quick and the steady predictions stand above the echo, in dB, on each block with
// audible echo, learning if asked from captures that hold the echo times capture_gain.
struct AboveEcho {
  std::vector<float> quick_db, steady_db;
};

AboveEcho PlayAudible(RoomPowerModel& model, PowerRoom& room, BurstyRender& render,
                      size_t delay_blocks, int blocks, bool learn = false,
                      float capture_gain = 1.f) {
  AboveEcho above;
  for (int b = 0; b < blocks; ++b) {
    const Played p = Step(model, room, render.Next(), delay_blocks, learn, capture_gain);
    if (p.echo < 1e5f) continue;
    above.quick_db.push_back(10.f * std::log10(p.predicted / p.echo));
    above.steady_db.push_back(10.f * std::log10(p.steady / p.echo));
  }
  return above;
}

std::vector<float> Absolute(std::vector<float> v) {
  for (float& x : v) x = std::fabs(x);
  return v;
}

Errors Measure(RoomPowerModel& model, PowerRoom& room, BurstyRender& render, size_t delay_blocks,
               int blocks) {
  AboveEcho above = PlayAudible(model, room, render, delay_blocks, blocks);
  std::vector<float> errors = Absolute(above.quick_db), steady_errors = Absolute(above.steady_db);
  const float shortfall =
      -std::min(0.f, *std::min_element(above.quick_db.begin(), above.quick_db.end()));
  return {Median(errors), shortfall, Median(steady_errors)};
}

RoomPowerModel LearnedRoom(PowerRoom& room, BurstyRender& render, size_t delay_blocks) {
  RoomPowerModel model;
  for (int b = 0; b < 3000; ++b) Step(model, room, render.Next(), delay_blocks, true);
  return model;
}

// The echo's level and its reverberation (which outlasts the direct taps) are predicted,
// through the pauses between bursts too. The render's level persists through a burst, so some
// weight settles on the taps before the echo's lag, and the model foresees an onset a little
// early; it never falls short of the echo by the 3 dB the near-end detector allows, which
// would pass echo for a talker.
TEST(RoomPowerModelTest, PredictsARoomsEchoAfterLearningIt) {
  PowerRoom room;
  BurstyRender render;
  RoomPowerModel model = LearnedRoom(room, render, kRoomDelay);
  EXPECT_EQ(model.learned_blocks(), 3000);
  const Errors e = Measure(model, room, render, kRoomDelay, 2000);
  EXPECT_LT(e.median_db, 0.75f);
  EXPECT_LT(e.worst_shortfall_db, 3.f);
}

// An alignment up to kLeadBlocks later than the echo still lets the model see its onset; and
// when the alignment moves, the weights move with it and the prediction, the steady one too,
// holds without any more learning (a little looser: the reverberation at the lags that a move
// brings into the direct taps is not modelled until they learn again).
TEST(RoomPowerModelTest, FollowsTheAlignment) {
  for (size_t late : {size_t{0}, size_t{8}, RoomPowerModel::kLeadBlocks}) {
    PowerRoom room;
    BurstyRender render;
    RoomPowerModel model = LearnedRoom(room, render, kRoomDelay + late);
    const Errors e = Measure(model, room, render, kRoomDelay + late, 2000);
    EXPECT_LT(e.median_db, 0.75f) << late;
    EXPECT_LT(e.worst_shortfall_db, 3.f) << late;
  }
  PowerRoom room;
  BurstyRender render;
  RoomPowerModel model = LearnedRoom(room, render, kRoomDelay);
  for (size_t moved : {kRoomDelay + 6, kRoomDelay - 3}) {
    const Errors e = Measure(model, room, render, moved, 2000);
    EXPECT_LT(e.median_db, 1.f) << moved;
    EXPECT_LT(e.worst_shortfall_db, 4.f) << moved;
    EXPECT_LT(e.steady_median_db, 1.f) << moved;
  }
}

// A faint render just after a pause, learned against a loud capture (a talker the gate let
// through), must not set a weight that a loud render then multiplies far above the room.
TEST(RoomPowerModelTest, AFaintRenderAfterAPauseCannotInflateTheRoom) {
  PowerRoom room;
  BurstyRender render;
  RoomPowerModel model = LearnedRoom(room, render, kRoomDelay);
  for (int b = 0; b < 200; ++b) Step(model, room, 0.f, kRoomDelay, true);
  // The faint block reaches the echo's lag, and a loud capture is learned against it.
  Spectrum predicted;
  model.Predict(Filled(1e2f), kRoomDelay, Filled(1e2f), kDecay, predicted);
  for (size_t b = 0; b < kRoomDelay; ++b) {
    model.Predict(Filled(0.f), kRoomDelay, Filled(0.f), kDecay, predicted);
  }
  model.Learn(Filled(1e8f), Filled(0.f));
  // Loud render as loud as that capture, up to and past the echo's lag: the room returns half.
  for (size_t b = 0; b < kRoomDelay + 10; ++b) {
    model.Predict(Filled(1e8f), kRoomDelay, Filled(1e8f), kDecay, predicted);
    EXPECT_LT(predicted[kFftBins / 2], 2e8f) << b;
  }
}

struct Bias {
  float quick_db;
  float steady_db;
};

// The median of how far the quick and the steady predictions stand above the echo.
Bias MedianBias(RoomPowerModel& model, PowerRoom& room, BurstyRender& render, int blocks,
                bool learn, float capture_gain) {
  AboveEcho above = PlayAudible(model, room, render, kRoomDelay, blocks, learn, capture_gain);
  return {Median(above.quick_db), Median(above.steady_db)};
}

// Half a second of a talker as loud as the echo, learned as echo (nothing yet tells it apart),
// raises the quick prediction by 3-4 dB; the steady one by well under a dB. When the room's
// echo really doubles, the steady prediction follows within seconds.
TEST(RoomPowerModelTest, KeepsItsSteadyPredictionThroughATalkerLearnedAsEcho) {
  constexpr float kTalkerAsLoudAsTheEcho = 2.f;
  PowerRoom room;
  BurstyRender render;
  RoomPowerModel model = LearnedRoom(room, render, kRoomDelay);
  const Bias learned = MedianBias(model, room, render, 400, false, 1.f);
  EXPECT_NEAR(learned.quick_db, 0.f, 0.75f);
  EXPECT_NEAR(learned.steady_db, 0.f, 0.75f);

  MedianBias(model, room, render, 100, true, kTalkerAsLoudAsTheEcho);
  const Bias after_talker = MedianBias(model, room, render, 400, false, 1.f);
  EXPECT_GT(after_talker.quick_db, learned.quick_db + 2.5f);
  EXPECT_LT(after_talker.steady_db, learned.steady_db + 1.f);

  MedianBias(model, room, render, 2000, true, 2.f);  // ten seconds
  const Bias doubled = MedianBias(model, room, render, 400, false, 1.f);
  EXPECT_NEAR(doubled.quick_db, 3.f, 0.75f);
  EXPECT_NEAR(doubled.steady_db, 3.f, 0.75f);
}

// Each band's prediction is spread over its bins as the render's spectrum is.
TEST(RoomPowerModelTest, SpreadsABandOverItsBinsAsTheRenderIs) {
  RoomPowerModel model;
  Spectrum render = Filled(1e6f);
  for (size_t k = 0; k < kFftBins; k += 2) render[k] = 3e6f;
  Spectrum predicted;
  for (int b = 0; b < 3000; ++b) {
    model.Predict(render, 0, render, kDecay, predicted);
    Spectrum echo;
    for (size_t k = 0; k < kFftBins; ++k) echo[k] = 0.5f * render[k];
    model.Learn(echo, Filled(0.f));
  }
  model.Predict(render, 0, render, kDecay, predicted);
  for (size_t k : {size_t{40}, size_t{41}, size_t{200}, size_t{201}}) {
    EXPECT_NEAR(predicted[k] / render[k], 0.5f, 0.02f) << k;
  }
}

}  // namespace
}  // namespace sonalith::aec3
