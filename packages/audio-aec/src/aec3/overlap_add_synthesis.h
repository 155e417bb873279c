#pragma once

#include <array>

#include "fft_data.h"
#include "real_fft.h"

namespace sonalith::aec3 {

// Windowed analysis and overlap-add synthesis of 50 %-overlapping frames with a square-root
// Hann window, so that a gain of 1 everywhere reconstructs the input, kBlockSize samples late.
class OverlapAddSynthesis {
 public:
  OverlapAddSynthesis();

  // Spectrum of the previous block followed by this one, windowed.
  void Analyze(const float* block, const RealFft& fft, FftData& spectrum);
  // One block of output from a modified spectrum of the last Analyze.
  void Synthesize(const FftData& spectrum, const RealFft& fft, float* block);

 private:
  std::array<float, kFftSize> window_;
  std::array<float, kBlockSize> previous_{};
  std::array<float, kBlockSize> overlap_{};
  std::array<float, kFftSize> time_{};
};

}  // namespace sonalith::aec3
