#include "dominant_nearend_detector.h"

#include <gtest/gtest.h>

namespace sonalith::aec3 {
namespace {

constexpr float kCapture = 1e8f;
constexpr float kNoise = 1e3f;

Spectrum Filled(float v) {
  Spectrum s;
  s.fill(v);
  return s;
}

struct Phase {
  float error_share;     // linear-stage output over capture
  float residual_share;  // residual echo estimate over capture
  int blocks;
};

bool NearendAfter(std::initializer_list<Phase> phases) {
  DominantNearendDetector detector{EchoCanceller3Config()};
  for (const Phase& p : phases) {
    for (int b = 0; b < p.blocks; ++b) {
      detector.Update(Filled(p.error_share * kCapture), Filled(kCapture),
                      Filled(p.residual_share * kCapture), Filled(kNoise));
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
  };
  for (const Case& c : cases) EXPECT_EQ(NearendAfter(c.phases), c.nearend) << c.name;
}

}  // namespace
}  // namespace sonalith::aec3
