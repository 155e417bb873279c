#include "voice_changer.h"

#include <mutex>

#include "pitch_shifter.h"
#include "semitone_factor.h"

namespace {

using sonalith::voice::PitchShifter;
using sonalith::voice::semitones_to_factor;

struct SharedShifter {
  // Send chains on different JavaScript threads share the shifter; each call runs alone.
  std::mutex mutex;
  PitchShifter shifter;
};

// The one shifter of the process, built by a static initialiser when the library is loaded.
// It is never destroyed: a thread still running at exit (a Worker's send chain) must not find
// it torn down.
SharedShifter& g_shared = *new SharedShifter();

size_t sample_count(const float* samples, int32_t count) {
  return samples != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace

extern "C" {

void vc_configure(int32_t block_samples, int32_t interval_samples) {
  std::lock_guard lock(g_shared.mutex);
  g_shared.shifter.configure(block_samples, interval_samples);
  g_shared.shifter.reset();
}

void vc_set_params(float pitch_semitones, float formant_semitones) {
  std::lock_guard lock(g_shared.mutex);
  g_shared.shifter.set_transpose_factor(semitones_to_factor(pitch_semitones));
  g_shared.shifter.set_formant_factor(semitones_to_factor(formant_semitones));
}

void vc_process(const float* input, int32_t input_samples, float* output, int32_t output_samples) {
  std::lock_guard lock(g_shared.mutex);
  g_shared.shifter.process(input, sample_count(input, input_samples), output,
                    sample_count(output, output_samples));
}

int32_t vc_input_latency() {
  std::lock_guard lock(g_shared.mutex);
  return g_shared.shifter.input_latency();
}

int32_t vc_output_latency() {
  std::lock_guard lock(g_shared.mutex);
  return g_shared.shifter.output_latency();
}

void vc_reset() {
  std::lock_guard lock(g_shared.mutex);
  g_shared.shifter.reset();
}

}  // extern "C"
