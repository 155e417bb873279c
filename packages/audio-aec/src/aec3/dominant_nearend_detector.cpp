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

}  // namespace

DominantNearendDetector::DominantNearendDetector(const EchoCanceller3Config& config)
    : config_(config.suppressor.dominant_nearend_detection) {}

void DominantNearendDetector::Update(const Spectrum& nearend, const Spectrum& capture,
                                     const Spectrum& echo, const Spectrum& noise) {
  float ne = 0.f, cap = 0.f, ec = 0.f, no = 0.f;
  for (size_t k = kFirstBin; k <= kLastBin; ++k) {
    ne += nearend[k];
    cap += capture[k];
    ec += echo[k];
    no += noise[k];
  }
  const bool audible = ne > config_.snr_threshold * no;
  const float required_share = std::min(kEnoughShare, kShareAboveEcho * echo_share_);
  if (ne > config_.enr_threshold * ec && audible && ne > required_share * cap) {
    if (++trigger_ >= config_.trigger_threshold) hold_ = config_.hold_duration;
  } else {
    trigger_ = 0;
    // A filter still predicting echo into a silent capture leaves more than the capture.
    const float share = std::min(1.f, ne / (cap + 1.f));
    if (audible && hold_ == 0) echo_share_ += kEchoShareRate * (share - echo_share_);
  }
  if (ec > config_.enr_exit_threshold * ne) hold_ = 0;
  if (hold_ > 0 && trigger_ == 0) --hold_;
}

}  // namespace sonalith::aec3
