#include "overlap_add_synthesis.h"

#include <cmath>
#include <numbers>

namespace sonalith::aec3 {

OverlapAddSynthesis::OverlapAddSynthesis() {
  for (size_t i = 0; i < kFftSize; ++i) {
    window_[i] = std::sqrt(0.5f * (1.f - std::cos(2.f * std::numbers::pi_v<float> *
                                                   static_cast<float>(i) / kFftSize)));
  }
}

void OverlapAddSynthesis::Analyze(const float* block, const RealFft& fft, FftData& spectrum) {
  for (size_t i = 0; i < kBlockSize; ++i) {
    time_[i] = previous_[i] * window_[i];
    time_[kBlockSize + i] = block[i] * window_[kBlockSize + i];
    previous_[i] = block[i];
  }
  fft.Forward(time_, spectrum);
}

void OverlapAddSynthesis::Synthesize(const FftData& spectrum, const RealFft& fft, float* block) {
  fft.Inverse(spectrum, time_);
  for (size_t i = 0; i < kBlockSize; ++i) {
    block[i] = overlap_[i] + time_[i] * window_[i];
    overlap_[i] = time_[kBlockSize + i] * window_[kBlockSize + i];
  }
}

}  // namespace sonalith::aec3
