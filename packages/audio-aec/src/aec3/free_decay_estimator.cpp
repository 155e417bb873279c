#include "free_decay_estimator.h"

#include <cmath>

namespace sonalith::aec3 {
namespace {

// The render's level follows over about 50 ms of blocks while it is on; 25 dB under it, the far
// end has stopped.
constexpr float kRenderLevelRate = 0.1f;
constexpr float kOffsetShare = 0.003f;
// Each reading moves the average 30 % of the way: a few offsets a minute settle it.
constexpr float kReadingWeight = 0.3f;
// A block's capture counts only while it stands 10 dB above the noise floor.
constexpr float kAboveNoise = 10.f;
// A reading needs this many blocks on its line, and the line must explain this share of their
// spread (r squared): a talker or a returning far end bends it.
constexpr size_t kMinFitBlocks = 6;
constexpr float kMinLineFit = 0.8f;

}  // namespace

bool FreeDecayEstimator::Update(bool render_active, float render_power, float capture_power,
                                float noise_power) {
  if (render_active && render_power > kOffsetShare * render_level_) {
    render_level_ += kRenderLevelRate * (render_power - render_level_);
    if (render_blocks_ < kMinRenderBlocks) ++render_blocks_;
    collecting_ = false;
    return false;
  }
  if (!collecting_) {
    if (render_blocks_ < kMinRenderBlocks) {
      render_blocks_ = 0;
      return false;
    }
    collecting_ = true;
    collected_ = 0;
    above_noise_ = 0;
  }
  render_blocks_ = 0;
  // The capture keeps its line only until it first reaches the noise.
  if (above_noise_ == collected_ && capture_power > kAboveNoise * noise_power) {
    level_db_[above_noise_++] = 10.f * std::log10(capture_power);
  }
  if (++collected_ < kWindowBlocks) return false;
  collecting_ = false;
  const std::optional<float> reading = Fit();
  if (!reading) return false;
  decay_ = decay_ ? *decay_ + kReadingWeight * (*reading - *decay_) : *reading;
  return true;
}

std::optional<float> FreeDecayEstimator::Fit() const {
  if (above_noise_ < kSkippedBlocks + kMinFitBlocks) return std::nullopt;
  const float n = static_cast<float>(above_noise_ - kSkippedBlocks);
  float sx = 0.f, sy = 0.f, sxx = 0.f, sxy = 0.f, syy = 0.f;
  for (size_t i = kSkippedBlocks; i < above_noise_; ++i) {
    const float x = static_cast<float>(i), y = level_db_[i];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
  }
  const float vx = sxx - sx * sx / n, vy = syy - sy * sy / n, cxy = sxy - sx * sy / n;
  if (!(vx > 0.f) || !(vy > 0.f)) return std::nullopt;
  const float slope_db = cxy / vx;
  if (!(slope_db < 0.f) || cxy * cxy < kMinLineFit * vx * vy) return std::nullopt;
  return std::pow(10.f, slope_db / 10.f);
}

}  // namespace sonalith::aec3
