// The voice changer's engine: one pitch and formant shifter shared by the whole process.
//
// Every send chain drives the same shifter, so its configuration, parameters and signal
// history are common to all of them. The calls are serialised internally; none reports an
// error.
#pragma once

#include <cstdint>

extern "C" {

// Configures the shifter for one channel with the given analysis block and interval (both in
// samples), then clears its history.
void vc_configure(int32_t block_samples, int32_t interval_samples);

// Transpose factor 2^(pitch/12) and formant factor 2^(formant/12); formants move with the
// transpose unless the formant factor says otherwise.
void vc_set_params(float pitch_semitones, float formant_semitones);

// Consumes input_samples samples and writes output_samples samples; the two counts are
// expected to be equal. Missing input is taken as silence, surplus input is dropped.
void vc_process(const float* input, int32_t input_samples, float* output, int32_t output_samples);

// The delay between a sample entering and the same sample leaving is their sum.
int32_t vc_input_latency();
int32_t vc_output_latency();

// Clears the signal history; configuration and parameters are kept.
void vc_reset();

}  // extern "C"
