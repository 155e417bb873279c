// The voice changer's engine: the vc_* calls over pitch and formant shifters.
//
// Each send chain creates a shifter of its own with its voice stage, so that no chain hears
// another's signal history: configuration, parameters and history belong to that shifter.
// A shifter is used by one thread at a time (its send chain's); none of the calls reports an
// error.
#pragma once

#include <cstdint>

extern "C" {

typedef struct vc_shifter vc_shifter;

// A new shifter with the default settings (transpose and formant factors 1), unconfigured.
vc_shifter* vc_create(void);
void vc_destroy(vc_shifter* shifter);

// Configures the shifter for one channel with the given analysis block and interval (both in
// samples), then clears its history.
void vc_configure(vc_shifter* shifter, int32_t block_samples, int32_t interval_samples);

// Transpose factor 2^(pitch/12) and formant factor 2^(formant/12); formants move with the
// transpose unless the formant factor says otherwise.
void vc_set_params(vc_shifter* shifter, float pitch_semitones, float formant_semitones);

// Consumes input_samples samples and writes output_samples samples; the two counts are
// expected to be equal. Missing input is taken as silence, surplus input is dropped.
void vc_process(vc_shifter* shifter, const float* input, int32_t input_samples, float* output,
                int32_t output_samples);

// The delay between a sample entering and the same sample leaving is their sum.
int32_t vc_input_latency(const vc_shifter* shifter);
int32_t vc_output_latency(const vc_shifter* shifter);

// Clears the signal history; configuration and parameters are kept.
void vc_reset(vc_shifter* shifter);

}  // extern "C"
