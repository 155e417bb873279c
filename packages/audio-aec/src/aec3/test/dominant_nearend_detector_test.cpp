#include "dominant_nearend_detector.h"

#include <gtest/gtest.h>

#include <vector>

#include "speech_band.h"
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
  float predicted = 0.f;  // echo power the room's model predicts; none by default
  bool path_in_doubt = false;
};

bool NearendAfter(const std::vector<Phase>& phases) {
  DominantNearendDetector detector{EchoCanceller3Config()};
  for (const Phase& p : phases) {
    for (int b = 0; b < p.blocks; ++b) {
      detector.Update(Filled(p.error_share * p.capture), Filled(p.capture),
                      Filled(p.residual_share * p.capture), Filled(kNoise),
                      Filled(p.predicted), p.path_in_doubt);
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
      // With the room's echo predicted: echo that the filter fails to model at all for a
      // moment is still no more than the prediction; a talker on top of it is, and so is one
      // over a well cancelled echo that is only as loud as the echo.
      {"a mediocre filter that loses the echo for a moment",
       {{0.4f, 0.3f, 400, kCapture, kCapture}, {0.95f, 0.3f, 20, 0.8f * kCapture, kCapture}},
       false},
      {"a talker over the echo of a mediocre filter",
       {{0.4f, 0.3f, 400, kCapture, kCapture}, {0.95f, 0.3f, 20, 3 * kCapture, kCapture}}, true},
      {"a talker as loud as a well cancelled, predicted echo",
       {{0.01f, 0.02f, 400, kCapture, kCapture}, {0.5f, 0.02f, 20, 2.2f * kCapture, kCapture}},
       true},
      // Behind a filter that cancels the echo well, 0.6 dB above the prediction will do.
      {"a talker 2 dB above a well cancelled, predicted echo",
       {{0.01f, 0.02f, 400, kCapture, kCapture}, {0.5f, 0.02f, 20, 1.6f * kCapture, kCapture}},
       true},
      {"a capture at the prediction behind a well cancelled echo",
       {{0.01f, 0.02f, 400, kCapture, kCapture}, {0.5f, 0.02f, 20, 1.1f * kCapture, kCapture}},
       false},
      {"2 dB above the predicted echo is not enough behind a mediocre filter",
       {{0.4f, 0.3f, 400, kCapture, kCapture}, {0.95f, 0.3f, 20, 1.6f * kCapture, kCapture}},
       false},
      // While the delay search sees the echo at another lag, the filter and the model follow
      // the old path: a capture beyond them is as likely the moved echo.
      {"a capture beyond a mediocre filter's predicted echo while the path is in doubt",
       {{0.4f, 0.3f, 400, kCapture, kCapture},
        {0.95f, 0.3f, 20, 3 * kCapture, kCapture, true}},
       false},
      {"a call in progress once the path falls in doubt",
       {{0.4f, 0.3f, 400, kCapture, kCapture},
        {0.95f, 0.3f, 20, 3 * kCapture, kCapture},
        {0.95f, 0.3f, 1, 3 * kCapture, kCapture, true}},
       false},
      // What the filter leaves of a capture beyond the predicted echo is not learned as the
      // echo's share: a talker's first, fainter syllables do not raise the bar for the rest.
      {"a faint talker not called, then louder",
       {{0.2f, 0.02f, 400, kCapture, kCapture},
        {0.35f, 0.02f, 150, 1.5f * kCapture, kCapture},
        {0.5f, 0.02f, 20, 2.f * kCapture, kCapture}},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(NearendAfter(c.phases), c.nearend) << c.name;
}

// Below 150 Hz a far end's fundamental and the room's low end can hold the residual echo
// estimate far above everything else, and a capture that was not high-passed can hold a rumble
// there that the noise estimate follows; a voice has little there. A talker standing clearly
// above both over the rest of the band is called all the same. Over the whole band that
// residual estimate would still not end a call.
TEST(DominantNearendDetectorTest, WeighsATalkerAgainstTheResidualAndTheNoiseAboveTheLowestBin) {
  struct Case {
    const char* name;
    float lowest_bin_residual;
    float lowest_bin_noise;
  } cases[] = {
      {"the residual estimate", 200.f * kCapture, kNoise},
      {"the noise", 0.1f * kCapture, 10.f * kCapture},
  };
  for (const Case& c : cases) {
    DominantNearendDetector detector{EchoCanceller3Config()};
    Spectrum residual = Filled(0.1f * kCapture), noise = Filled(kNoise);
    residual[kSpeechFirstBin] = c.lowest_bin_residual;
    noise[kSpeechFirstBin] = c.lowest_bin_noise;
    for (int b = 0; b < 20; ++b) {
      detector.Update(Filled(0.9f * kCapture), Filled(kCapture), residual, noise, Filled(0.f),
                      false);
    }
    EXPECT_TRUE(detector.is_nearend_state()) << "a lowest bin dominated by " << c.name;
  }
}

// In a long room a talker at the echo's level stands above the predicted echo on most blocks
// but not on all; echo that the model underestimates now and then does so on a few.
TEST(DominantNearendDetectorTest, CallsATalkerThatPassesOnMostBlocksOnly) {
  const Phase learned{0.01f, 0.02f, 400, kCapture, kCapture};
  const Phase above{0.5f, 0.02f, 1, 2.2f * kCapture, kCapture};
  const Phase at_prediction{0.5f, 0.02f, 1, 1.1f * kCapture, kCapture};
  auto repeated = [&](int passes, int misses, int times) {
    std::vector<Phase> phases{learned};
    for (int t = 0; t < times; ++t) {
      phases.insert(phases.end(), passes, above);
      phases.insert(phases.end(), misses, at_prediction);
    }
    return phases;
  };
  EXPECT_TRUE(NearendAfter(repeated(3, 1, 10))) << "a talker missing one block in four";
  EXPECT_TRUE(NearendAfter(repeated(3, 1, 100))) << "... kept for as long as it talks";
  EXPECT_FALSE(NearendAfter(repeated(1, 2, 100))) << "echo passing one block in three";
  EXPECT_FALSE(NearendAfter(repeated(2, 3, 100))) << "echo passing two blocks in five";
}

}  // namespace
}  // namespace sonalith::aec3
