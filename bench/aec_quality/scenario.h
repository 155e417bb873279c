#pragma once

#include <string>
#include <vector>

namespace aec_quality {

constexpr int kRateHz = 48000;

struct ScenarioSpec {
  std::string name;
  float rt60_s;
  int delay_ms;
  float double_talk_from_s = -1.f;  // near-end speech in [from, to); none when negative
  float double_talk_to_s = -1.f;
  float path_change_at_s = -1.f;    // a second room response from here on; none when negative
};

struct Scenario {
  ScenarioSpec details;
  std::vector<float> far_end;
  std::vector<float> echo;      // the far end's echo alone, as it reaches the microphone
  std::vector<float> near_end;  // clean near-end speech (zero outside double talk)
  std::vector<float> mic;       // echo + near end + background noise
};

// The fixed scenario set: single talk across reverberation times and delays, double talk,
// and an echo-path change half way.
std::vector<ScenarioSpec> StandardScenarios();
Scenario Generate(const ScenarioSpec& details, float seconds);

}  // namespace aec_quality
