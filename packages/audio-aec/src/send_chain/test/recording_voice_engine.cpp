#include "send_chain/test/recording_voice_engine.h"

#include <cstdint>

#include "voice_engine/voice_engine.h"

namespace sonalith::testing {

RecordingVoiceEngine& recording_voice_engine() {
  static RecordingVoiceEngine engine;
  return engine;
}

void reset_recording_voice_engine() { recording_voice_engine() = RecordingVoiceEngine{}; }

}  // namespace sonalith::testing

using sonalith::testing::RecordingVoiceEngine;
using sonalith::testing::recording_voice_engine;

struct vc_shifter {
  int id;
};

namespace {

void note(const vc_shifter* shifter) { recording_voice_engine().last_shifter = shifter->id; }

}  // namespace

extern "C" {

vc_shifter* vc_create(void) { return new vc_shifter{++recording_voice_engine().shifters_created}; }

void vc_destroy(vc_shifter* shifter) {
  ++recording_voice_engine().shifters_destroyed;
  delete shifter;
}

void vc_configure(vc_shifter* shifter, int32_t, int32_t) {
  note(shifter);
  ++recording_voice_engine().configure_calls;
}

void vc_set_params(vc_shifter* shifter, float pitch_semitones, float formant_semitones) {
  note(shifter);
  recording_voice_engine().params.emplace_back(pitch_semitones, formant_semitones);
}

void vc_process(vc_shifter* shifter, const float* input, int32_t input_samples, float* output,
                int32_t output_samples) {
  note(shifter);
  ++recording_voice_engine().process_calls;
  for (int32_t i = 0; i < output_samples; ++i) {
    output[i] = i < input_samples ? input[i] * RecordingVoiceEngine::kOutputGain : 0.0f;
  }
}

int32_t vc_input_latency(const vc_shifter*) { return RecordingVoiceEngine::kInputLatency; }
int32_t vc_output_latency(const vc_shifter*) { return RecordingVoiceEngine::kOutputLatency; }

void vc_reset(vc_shifter* shifter) {
  note(shifter);
  ++recording_voice_engine().reset_calls;
}

}  // extern "C"
