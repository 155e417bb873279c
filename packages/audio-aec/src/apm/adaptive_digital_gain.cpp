#include "adaptive_digital_gain.h"

#include <algorithm>
#include <cmath>

namespace sonalith::apm {
namespace {

constexpr float kFramesPerSecond = 100.f;
// Speech peaks lie about this far above its RMS level; the headroom is counted from the peaks.
constexpr float kCrestFactorDb = 15.f;
constexpr float kSpeechAboveNoiseDb = 10.f;
constexpr float kLevelSmoothing = 0.05f;
constexpr float kLimiterCeiling = 0.99f;
constexpr float kLimiterRelease = 0.999f;

float LevelDbfs(std::span<const float> frame) {
  double e = 0.0;
  for (float v : frame) e += static_cast<double>(v) * v;
  return static_cast<float>(10.0 * std::log10(e / frame.size() + 1e-12));
}

}  // namespace

void AdaptiveDigitalGain::Configure(
    const AudioProcessing::Config::GainController2::AdaptiveDigital& config) {
  if (!configured_ || config.initial_gain_db != config_.initial_gain_db) {
    gain_db_ = config.initial_gain_db;
  }
  config_ = config;
  configured_ = true;
  gain_db_ = std::min(gain_db_, config_.max_gain_db);
}

void AdaptiveDigitalGain::Process(std::span<float> frame) {
  const float level = LevelDbfs(frame);
  if (level < noise_level_dbfs_) {
    noise_level_dbfs_ = level;
  } else {
    noise_level_dbfs_ += 0.01f * (level - noise_level_dbfs_);
  }
  if (level > noise_level_dbfs_ + kSpeechAboveNoiseDb) {
    speech_level_dbfs_ += kLevelSmoothing * (level - speech_level_dbfs_);
  }
  float target = -config_.headroom_db - kCrestFactorDb - speech_level_dbfs_;
  target = std::min(target, config_.max_output_noise_level_dbfs - noise_level_dbfs_);
  target = std::clamp(target, 0.f, config_.max_gain_db);
  const float step = config_.max_gain_change_db_per_second / kFramesPerSecond;
  gain_db_ += std::clamp(target - gain_db_, -step, step);

  // Interpolated across the frame so that gain changes do not click.
  const float gain = std::pow(10.f, gain_db_ / 20.f);
  const float increment = (gain - applied_gain_) / static_cast<float>(frame.size());
  for (float& v : frame) {
    applied_gain_ += increment;
    v *= applied_gain_;
  }
  applied_gain_ = gain;
}

void Limiter::Process(std::span<float> frame) {
  for (float& v : frame) {
    const float peak = std::fabs(v) * gain_;
    if (peak > kLimiterCeiling) gain_ = kLimiterCeiling / std::fabs(v);
    v *= gain_;
    gain_ = std::min(1.f, 1.f - (1.f - gain_) * kLimiterRelease);
  }
}

}  // namespace sonalith::apm
