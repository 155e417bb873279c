#include "dominant_nearend_detector.h"

#include <gtest/gtest.h>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

using testing::Filled;

constexpr float kCapture = 1e8f;
constexpr float kNoise = 1e3f;

struct Phase {
  float error_share;     // linear-stage output over capture
  float residual_share;  // residual echo estimate over capture
  int blocks;
  float capture = kCapture;
  float render = 0.f;    // render power at the echo's start; none by default
};

bool NearendAfter(std::initializer_list<Phase> phases) {
  constexpr float kRoomDecay = 0.9f;
  DominantNearendDetector detector{EchoCanceller3Config()};
  for (const Phase& p : phases) {
    for (int b = 0; b < p.blocks; ++b) {
      detector.Update(Filled(p.error_share * p.capture), Filled(p.capture),
                      Filled(p.residual_share * p.capture), Filled(kNoise), Filled(p.render),
                      kRoomDecay);
    }
  }
  return detector.is_nearend_state();
}

// A filter that models the echo only in part (long reverberation, a far end of real speech)
// leaves a steady share of it whose estimate falls short: that is echo, not a talker. A talker
// passes the linear stage nearly whole, or at least leaves clearly more than the echo alone.
TEST(DominantNearendDetectorTest, TellsAPartlyModelledEchoFromATalker) {
  struct Case {
    const char* name;
    std::initializer_list<Phase> phases;
    bool nearend;
  };
  const Case cases[] = {
      {"echo a mediocre filter leaves, underestimated", {{0.4f, 0.3f, 400}}, false},
      {"then a talker as loud as the echo", {{0.4f, 0.3f, 400}, {0.9f, 0.3f, 20}}, true},
      {"a well cancelled echo, then a talker as loud as it",
       {{0.01f, 0.02f, 400}, {0.5f, 0.02f, 20}}, true},
      {"a well cancelled echo that briefly leaks a little more",
       {{0.01f, 0.02f, 400}, {0.015f, 0.02f, 20}}, false},
      {"the near end alone, no echo at all", {{1.f, 0.f, 20}}, true},
      // With the render known: echo of a quieter syllable that the filter fails to model at
      // all is still no more than the far end accounts for; a talker on top of it is.
      {"a mediocre filter that loses the echo for a moment",
       {{0.4f, 0.3f, 400, kCapture, kCapture}, {0.95f, 0.3f, 20, 0.8f * kCapture, kCapture}},
       false},
      {"a talker over the echo of a mediocre filter",
       {{0.4f, 0.3f, 400, kCapture, kCapture}, {0.95f, 0.3f, 20, 3 * kCapture, kCapture}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(NearendAfter(c.phases), c.nearend) << c.name;
}

}  // namespace
}  // namespace sonalith::aec3
