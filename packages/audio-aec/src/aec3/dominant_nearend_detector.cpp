#include "dominant_nearend_detector.h"

namespace sonalith::aec3 {
namespace {

// The decision looks at the speech band where near-end voice carries most of its power.
constexpr size_t kFirstBin = static_cast<size_t>(100.f / kHzPerBin);
constexpr size_t kLastBin = static_cast<size_t>(3000.f / kHzPerBin);

}  // namespace

DominantNearendDetector::DominantNearendDetector(const EchoCanceller3Config& config)
    : config_(config.suppressor.dominant_nearend_detection) {}

void DominantNearendDetector::Update(const Spectrum& nearend, const Spectrum& echo,
                                     const Spectrum& noise) {
  float ne = 0.f, ec = 0.f, no = 0.f;
  for (size_t k = kFirstBin; k <= kLastBin; ++k) {
    ne += nearend[k];
    ec += echo[k];
    no += noise[k];
  }
  if (ne > config_.enr_threshold * ec && ne > config_.snr_threshold * no) {
    if (++trigger_ >= config_.trigger_threshold) hold_ = config_.hold_duration;
  } else {
    trigger_ = 0;
  }
  if (ec > config_.enr_exit_threshold * ne) hold_ = 0;
  if (hold_ > 0 && trigger_ == 0) --hold_;
}

}  // namespace sonalith::aec3
