#include "render_delay_estimator.h"

#include <cmath>

namespace sonalith::aec3 {
namespace {

// Five filters of 320 taps, 300 lags apart, cover 1520 lags: 507 ms at 3 kHz.
constexpr size_t kNumFilters = 5;
constexpr size_t kFilterLength = 320;
constexpr size_t kFilterHop = 300;
// Candidates within this many decimated samples count as the same delay.
constexpr float kSameCandidate = 1.f;
// A peak counts only when its filter explains at least this share of the capture energy: a
// filter that merely fails least, while the echo has not arrived yet or the capture is silent,
// says nothing about the delay. Before this check the onset of a periodic render let such
// filters lock onto a lag whole periods too late.
constexpr float kMinExplainedShare = 0.5f;
// Capture energy over one update below which nothing is read: about one 16-bit step per sample.
constexpr float kMinCaptureEnergy = static_cast<float>(kBlockSize / Decimator::kFactor);

}  // namespace

RenderDelayEstimator::RenderDelayEstimator(const EchoCanceller3Config& config)
    : config_(config.delay), filter_(kNumFilters, kFilterLength, kFilterHop) {}

void RenderDelayEstimator::Update(const float* render_block, const float* capture_block,
                                  bool render_active) {
  render_decimator_.Decimate(render_block, kBlockSize, render_decimated_.data());
  capture_decimator_.Decimate(capture_block, kBlockSize, capture_decimated_.data());
  filter_.AppendRender(render_decimated_.data(), kDecimatedBlock);
  filter_.Update(capture_decimated_.data(), kDecimatedBlock, render_active);
  if (!render_active) return;

  MatchedFilter::Peak peak = filter_.BestPeak();
  if (peak.capture_energy < kMinCaptureEnergy ||
      peak.error_reduction < kMinExplainedShare * peak.capture_energy ||
      peak.dominance < config_.delay_candidate_detection_threshold) {
    return;
  }
  if (std::fabs(peak.lag - candidate_) <= kSameCandidate) {
    ++repeats_;
  } else {
    repeats_ = 1;
  }
  candidate_ = peak.lag;
  const int needed = delay_samples_ ? config_.delay_selection_thresholds.converged
                                    : config_.delay_selection_thresholds.initial;
  if (repeats_ >= needed) delay_samples_ = candidate_ * static_cast<float>(Decimator::kFactor);
}

}  // namespace sonalith::aec3
