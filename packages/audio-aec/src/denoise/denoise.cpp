#include "denoise/denoise.h"

#include <rnnoise.h>

#include <algorithm>
#include <cmath>

namespace sonalith {
namespace {

// Full scale of the suppressor's 16-bit range, and its inverse (2^-15). Both are powers of
// two, so the scalings change no mantissa bit.
constexpr float kToSuppressorScale = 32768.0f;
constexpr float kFromSuppressorScale = 0.000030517578125f;
// The suppressor keeps recurrent state across frames: one NaN, infinity or absurdly large
// sample would poison it and every later frame would come back NaN, silencing the microphone.
// Such samples are fed as silence or at this bound (120 dB above full scale) instead.
constexpr float kLargestFedSample = 1.0e6f;

float fed_sample(float x) {
  if (!std::isfinite(x)) return 0.0f;
  return std::clamp(x, -kLargestFedSample, kLargestFedSample) * kToSuppressorScale;
}

}  // namespace

Denoise::Denoise() : state_(rnnoise_create(nullptr)) {}

Denoise::~Denoise() { rnnoise_destroy(state_); }

void Denoise::process(std::span<float> samples) {
  const std::size_t frames = samples.size() / kDenoiseFrameSamples;
  for (std::size_t k = 0; k < frames; ++k) {
    std::span<float> frame = samples.subspan(k * kDenoiseFrameSamples, kDenoiseFrameSamples);
    for (std::size_t i = 0; i < kDenoiseFrameSamples; ++i) input_[i] = fed_sample(frame[i]);
    // The voice-activity probability it returns is not needed.
    rnnoise_process_frame(state_, output_.data(), input_.data());
    for (std::size_t i = 0; i < kDenoiseFrameSamples; ++i) frame[i] = output_[i] * kFromSuppressorScale;
  }
}

std::size_t Denoise::footprint_bytes() { return sizeof(Denoise) + static_cast<std::size_t>(rnnoise_get_size()); }

}  // namespace sonalith
