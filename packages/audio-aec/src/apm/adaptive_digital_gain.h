#pragma once

#include <span>

#include "audio_processing.h"

namespace sonalith::apm {

// Brings speech towards a level below full scale by the configured headroom: it estimates the
// speech level of frames that stand out of the noise, moves its gain towards the level's
// complement at no more than the configured rate, and caps the gain where it would lift the
// noise floor above the configured output noise level. A limiter follows it.
class AdaptiveDigitalGain {
 public:
  void Configure(const AudioProcessing::Config::GainController2::AdaptiveDigital& config);
  void Process(std::span<float> frame);
  float gain_db() const { return gain_db_; }

 private:
  AudioProcessing::Config::GainController2::AdaptiveDigital config_;
  bool configured_ = false;
  float gain_db_ = 0.f;
  float speech_level_dbfs_ = -50.f;
  float noise_level_dbfs_ = -60.f;
  float applied_gain_ = 1.f;
};

// Keeps every sample inside full scale with an instant attack and a smooth release.
class Limiter {
 public:
  void Process(std::span<float> frame);

 private:
  float gain_ = 1.f;
};

}  // namespace sonalith::apm
