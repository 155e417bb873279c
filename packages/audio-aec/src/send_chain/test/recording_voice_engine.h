#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace sonalith::testing {

// A stand-in for the voice engine that records what the send chains ask of their shifters and
// shifts nothing: its output is the input doubled, delayed by nothing, so that a test can see
// where in the chain the voice stage runs. Calls are counted over all shifters; `last_shifter`
// tells which one a call went to.
struct RecordingVoiceEngine {
  static constexpr int32_t kInputLatency = 3;
  static constexpr int32_t kOutputLatency = 5;
  static constexpr float kOutputGain = 2.0f;

  int shifters_created = 0;
  int shifters_destroyed = 0;
  int last_shifter = 0;  // 1 for the first shifter created, and so on
  int configure_calls = 0;
  int reset_calls = 0;
  int process_calls = 0;
  std::vector<std::pair<float, float>> params;  // every vc_set_params, in order
};

RecordingVoiceEngine& recording_voice_engine();
void reset_recording_voice_engine();

}  // namespace sonalith::testing
