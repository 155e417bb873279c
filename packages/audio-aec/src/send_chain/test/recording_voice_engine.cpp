#include "send_chain/test/recording_voice_engine.h"

#include <cstdint>

namespace sonalith::testing {

RecordingVoiceEngine& recording_voice_engine() {
  static RecordingVoiceEngine engine;
  return engine;
}

void reset_recording_voice_engine() { recording_voice_engine() = RecordingVoiceEngine{}; }

}  // namespace sonalith::testing

using sonalith::testing::RecordingVoiceEngine;
using sonalith::testing::recording_voice_engine;

extern "C" {

void vc_configure(int32_t, int32_t) {
  ++recording_voice_engine().configure_calls;
}

void vc_set_params(float pitch_semitones, float formant_semitones) {
  recording_voice_engine().params.emplace_back(pitch_semitones, formant_semitones);
}

void vc_process(const float* input, int32_t input_samples, float* output, int32_t output_samples) {
  ++recording_voice_engine().process_calls;
  for (int32_t i = 0; i < output_samples; ++i) {
    output[i] = i < input_samples ? input[i] * RecordingVoiceEngine::kOutputGain : 0.0f;
  }
}

int32_t vc_input_latency() { return RecordingVoiceEngine::kInputLatency; }
int32_t vc_output_latency() { return RecordingVoiceEngine::kOutputLatency; }

void vc_reset() { ++recording_voice_engine().reset_calls; }

}  // extern "C"
