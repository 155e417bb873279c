#pragma once

#include <span>

#include "fft_data.h"
#include "noise_estimator.h"
#include "overlap_add_synthesis.h"
#include "real_fft.h"

namespace sonalith::apm {

// Wiener gains from a decision-directed speech-to-noise ratio against a minimum-tracked noise
// floor, with the attenuation of each bin limited by the level's maximum suppression. The
// output lags by one 5 ms block.
class NoiseSuppressor {
 public:
  // 0 low, 1 moderate, 2 high, 3 very high.
  static constexpr float kMaxSuppressionDb[4] = {6.f, 12.f, 18.f, 21.f};

  NoiseSuppressor();
  void SetLevel(int level);
  void Process(std::span<float> frame);

 private:
  aec3::RealFft fft_;
  aec3::OverlapAddSynthesis synthesis_;
  aec3::NoiseEstimator noise_;
  aec3::FftData spectrum_{};
  aec3::Spectrum power_{};
  aec3::Spectrum gain_{};
  aec3::Spectrum kept_{};  // power of the speech each bin kept in the last block
  aec3::Spectrum bin_power_{};  // this block's power per bin
  float min_gain_ = 0.f;
  float noise_bias_ = 1.f;
  float speech_gain_exponent_ = 1.f;
};

}  // namespace sonalith::apm
