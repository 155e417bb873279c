#include "voice_engine.h"

#include "pitch_shifter.h"
#include "semitone_factor.h"

struct vc_shifter {
  sonalith::voice::PitchShifter shifter;
};

namespace {

size_t sample_count(const float* samples, int32_t count) {
  return samples != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace

extern "C" {

vc_shifter* vc_create(void) { return new vc_shifter(); }

void vc_destroy(vc_shifter* shifter) { delete shifter; }

void vc_configure(vc_shifter* shifter, int32_t block_samples, int32_t interval_samples) {
  shifter->shifter.configure(block_samples, interval_samples);
  shifter->shifter.reset();
}

void vc_set_params(vc_shifter* shifter, float pitch_semitones, float formant_semitones) {
  using sonalith::voice::semitones_to_factor;
  shifter->shifter.set_transpose_factor(semitones_to_factor(pitch_semitones));
  shifter->shifter.set_formant_factor(semitones_to_factor(formant_semitones));
}

void vc_process(vc_shifter* shifter, const float* input, int32_t input_samples, float* output,
                int32_t output_samples) {
  shifter->shifter.process(input, sample_count(input, input_samples), output,
                           sample_count(output, output_samples));
}

int32_t vc_input_latency(const vc_shifter* shifter) { return shifter->shifter.input_latency(); }

int32_t vc_output_latency(const vc_shifter* shifter) { return shifter->shifter.output_latency(); }

void vc_reset(vc_shifter* shifter) { shifter->shifter.reset(); }

}  // extern "C"
