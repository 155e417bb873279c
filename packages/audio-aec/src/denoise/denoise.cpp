#include "denoise/denoise.h"

#include <rnnoise.h>

namespace sonalith {
namespace {

// Full scale of the suppressor's 16-bit range, and its inverse (2^-15). Both are powers of
// two, so the scalings change no mantissa bit.
constexpr float kToSuppressorScale = 32768.0f;
constexpr float kFromSuppressorScale = 0.000030517578125f;

}  // namespace

Denoise::Denoise() : state_(rnnoise_create(nullptr)) {}

Denoise::~Denoise() { rnnoise_destroy(state_); }

void Denoise::process(std::span<float> samples) {
  const std::size_t frames = samples.size() / kDenoiseFrameSamples;
  for (std::size_t k = 0; k < frames; ++k) {
    std::span<float> frame = samples.subspan(k * kDenoiseFrameSamples, kDenoiseFrameSamples);
    for (std::size_t i = 0; i < kDenoiseFrameSamples; ++i) input_[i] = frame[i] * kToSuppressorScale;
    // The voice-activity probability it returns is not needed.
    rnnoise_process_frame(state_, output_.data(), input_.data());
    for (std::size_t i = 0; i < kDenoiseFrameSamples; ++i) frame[i] = output_[i] * kFromSuppressorScale;
  }
}

}  // namespace sonalith
