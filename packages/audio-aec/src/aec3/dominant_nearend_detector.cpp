#include "dominant_nearend_detector.h"

#include <algorithm>

namespace sonalith::aec3 {
namespace {

// The decision looks at the speech band where near-end voice carries most of its power.
constexpr size_t kFirstBin = static_cast<size_t>(100.f / kHzPerBin);
constexpr size_t kLastBin = static_cast<size_t>(3000.f / kHzPerBin);
// A dominant near end passes the linear stage nearly whole, so the stage's output keeps a
// clearly larger share of the capture than it keeps of the echo alone. Echo that the filter
// models only in part (a reverberant room, a far end of real speech) can stand well above the
// residual estimate; the share it leaves, followed while the near end is not detected, tells
// it apart from a talker. A near end must leave this many times that share, and at most
// kEnoughShare will always do.
constexpr float kShareAboveEcho = 2.f;
constexpr float kEnoughShare = 0.8f;
constexpr float kEchoShareRate = 0.02f;
// Where the filter leaves at least this share of the echo, the share cannot tell echo from a
// talker on its own: the capture must also exceed what the far end can account for, the
// render's power (falling no faster than the room's reverberation) times the echo path's gain.
constexpr float kPartlyModelledShare = 0.1f;
// The path gain follows a louder echo quickly and a weaker one slowly.
constexpr float kPathGainRise = 0.05f;
constexpr float kPathGainFall = 0.005f;

}  // namespace

DominantNearendDetector::DominantNearendDetector(const EchoCanceller3Config& config)
    : config_(config.suppressor.dominant_nearend_detection) {}

void DominantNearendDetector::Update(const Spectrum& nearend, const Spectrum& capture,
                                     const Spectrum& echo, const Spectrum& noise,
                                     const Spectrum& render, float render_decay) {
  float ne = 0.f, cap = 0.f, ec = 0.f, no = 0.f, x = 0.f;
  for (size_t k = kFirstBin; k <= kLastBin; ++k) {
    ne += nearend[k];
    cap += capture[k];
    ec += echo[k];
    no += noise[k];
    x += render[k];
  }
  render_envelope_ = std::max(x, render_envelope_ * render_decay);
  const bool audible = ne > config_.snr_threshold * no;
  const float required_share = std::min(kEnoughShare, kShareAboveEcho * echo_share_);
  const bool beyond_echo = echo_share_ < kPartlyModelledShare || render_envelope_ <= 0.f ||
                           cap > path_gain_ * render_envelope_;
  if (ne > config_.enr_threshold * ec && audible && ne > required_share * cap && beyond_echo) {
    if (++trigger_ >= config_.trigger_threshold) hold_ = config_.hold_duration;
  } else {
    trigger_ = 0;
    // A filter still predicting echo into a silent capture leaves more than the capture.
    const float share = std::min(1.f, ne / (cap + 1.f));
    if (audible && hold_ == 0) {
      echo_share_ += kEchoShareRate * (share - echo_share_);
      if (render_envelope_ > 0.f) {
        const float gain = cap / render_envelope_;
        path_gain_ += (gain > path_gain_ ? kPathGainRise : kPathGainFall) * (gain - path_gain_);
      }
    }
  }
  if (ec > config_.enr_exit_threshold * ne) hold_ = 0;
  if (hold_ > 0 && trigger_ == 0) --hold_;
}

}  // namespace sonalith::aec3
