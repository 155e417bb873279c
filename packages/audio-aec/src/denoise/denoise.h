#pragma once

#include <array>
#include <cstddef>
#include <span>

struct DenoiseState;

namespace sonalith {

// Samples per frame of the suppressor: 10 ms at 48 kHz.
inline constexpr std::size_t kDenoiseFrameSamples = 480;

// Runs the recurrent-network noise suppressor over whole 480-sample frames of a block.
// The suppressor keeps its history between frames and calls, so consecutive blocks are
// one continuous signal. A trailing partial frame is left untouched, not carried over.
class Denoise {
 public:
  Denoise();
  ~Denoise();
  Denoise(const Denoise&) = delete;
  Denoise& operator=(const Denoise&) = delete;

  // Suppresses noise in place in every whole frame of `samples` (full scale +-1.0).
  void process(std::span<float> samples);

  // Native memory held, the suppressor's own state included.
  static std::size_t footprint_bytes();

 private:
  DenoiseState* state_;
  // The suppressor works in the 16-bit range; these hold one scaled frame each way.
  std::array<float, kDenoiseFrameSamples> input_{};
  std::array<float, kDenoiseFrameSamples> output_{};
};

}  // namespace sonalith
