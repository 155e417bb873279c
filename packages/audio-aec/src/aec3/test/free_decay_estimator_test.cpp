#include "free_decay_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace sonalith::aec3 {
namespace {

constexpr float kRenderPower = 1e8f;
constexpr float kNoisePower = 1e3f;
constexpr float kEchoPower = 1e9f;  // the capture while the far end talks: 60 dB over the noise

// What the test feeds the estimator in one block after the offset (block 0 is the first block
// without render).
struct AfterOffset {
  bool render_active;
  float render_power;
  float capture_power;
};

// Plays `render_blocks` blocks of far end, then the blocks `after` describes, and returns the
// estimator's decay afterwards.
std::optional<float> Reading(int render_blocks,
                             const std::function<AfterOffset(size_t block)>& after) {
  FreeDecayEstimator estimator;
  for (int i = 0; i < render_blocks; ++i) {
    estimator.Update(true, kRenderPower, kEchoPower, kNoisePower);
  }
  for (size_t b = 0; b < FreeDecayEstimator::kWindowBlocks; ++b) {
    const AfterOffset block = after(b);
    estimator.Update(block.render_active, block.render_power, block.capture_power, kNoisePower);
  }
  return estimator.decay();
}

// The room ringing out: the capture falls by `decay` per block from the echo's level.
std::function<AfterOffset(size_t)> RingingOut(float decay) {
  return [decay](size_t b) {
    return AfterOffset{false, 0.f, kEchoPower * std::pow(decay, static_cast<float>(b + 1))};
  };
}

TEST(FreeDecayEstimatorTest, ReadsTheRoomsDecayAfterTheFarEndStops) {
  // RT60 0.2, 0.35 and 0.6 s in 5 ms blocks.
  for (float decay : {0.708f, 0.821f, 0.891f}) {
    const std::optional<float> reading = Reading(50, RingingOut(decay));
    ASSERT_TRUE(reading.has_value()) << decay;
    EXPECT_NEAR(*reading, decay, 1e-4f);
  }
}

TEST(FreeDecayEstimatorTest, ReadsNothingWhereTheCaptureIsNotTheRoomRingingOut) {
  const float decay = 0.821f;
  struct Case {
    const char* name;
    int render_blocks;
    std::function<AfterOffset(size_t)> after;
  };
  const Case cases[] = {
      // A near end talking on at the echo's level: the capture does not fall.
      {"near end", 50, [](size_t) { return AfterOffset{false, 0.f, kEchoPower}; }},
      // A talker starting halfway bends the line up.
      {"talker starts", 50,
       [decay](size_t b) {
         return AfterOffset{false, 0.f,
                            b < 6 ? kEchoPower * std::pow(decay, static_cast<float>(b + 1))
                                  : kEchoPower};
       }},
      // The far end comes back before the reading is complete.
      {"render returns", 50,
       [decay](size_t b) {
         return AfterOffset{b == 7, b == 7 ? kRenderPower : 0.f,
                            kEchoPower * std::pow(decay, static_cast<float>(b + 1))};
       }},
      // A click of render is no far end that stopped: the room was never excited.
      {"render too short", 5, RingingOut(decay)},
      // The capture meets the noise after five blocks: too few on the line.
      {"noise reached", 50,
       [](size_t b) {
         return AfterOffset{false, 0.f, kEchoPower * std::pow(0.1f, static_cast<float>(b + 1))};
       }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Reading(c.render_blocks, c.after).has_value()) << c.name;
  }
}

TEST(FreeDecayEstimatorTest, AFarEndFalling25DecibelsCountsAsStopped) {
  const float decay = 0.821f;
  // Still above the activity limit, but 30 dB under the far end's level: it has stopped.
  const std::optional<float> fallen = Reading(50, [decay](size_t b) {
    return AfterOffset{true, kRenderPower * 1e-3f,
                       kEchoPower * std::pow(decay, static_cast<float>(b + 1))};
  });
  ASSERT_TRUE(fallen.has_value());
  EXPECT_NEAR(*fallen, decay, 1e-4f);
  // 20 dB under it is a quieter syllable, not a stop.
  EXPECT_FALSE(Reading(50, [decay](size_t b) {
                 return AfterOffset{true, kRenderPower * 1e-2f,
                                    kEchoPower * std::pow(decay, static_cast<float>(b + 1))};
               }).has_value());
}

TEST(FreeDecayEstimatorTest, LaterReadingsMoveTheAverageAThirdOfTheWay) {
  FreeDecayEstimator estimator;
  const float first = 0.8f, second = 0.9f;
  for (float decay : {first, second}) {
    for (int i = 0; i < 50; ++i) estimator.Update(true, kRenderPower, kEchoPower, kNoisePower);
    for (size_t b = 0; b < FreeDecayEstimator::kWindowBlocks; ++b) {
      const bool completed = estimator.Update(
          false, 0.f, kEchoPower * std::pow(decay, static_cast<float>(b + 1)), kNoisePower);
      EXPECT_EQ(completed, b + 1 == FreeDecayEstimator::kWindowBlocks);
    }
  }
  ASSERT_TRUE(estimator.decay().has_value());
  EXPECT_NEAR(*estimator.decay(), first + 0.3f * (second - first), 1e-4f);
}

}  // namespace
}  // namespace sonalith::aec3
