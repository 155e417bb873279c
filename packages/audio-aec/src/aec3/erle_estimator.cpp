#include "erle_estimator.h"

#include <cmath>

namespace sonalith::aec3 {
namespace {

// The low-frequency limit applies below 4 kHz, the high-frequency one above.
constexpr size_t kFirstHighBin = static_cast<size_t>(4000.f / kHzPerBin);
// Estimates fall quickly (an echo path change must not leave echo unsuppressed) and rise slowly.
constexpr float kRiseRate = 0.05f;
constexpr float kFallRate = 0.3f;
constexpr float kFullbandRate = 0.05f;
// While the render is silent nothing confirms the estimates, and the next phrase may excite
// the path where the filter models it worse: they relax towards the floor, by 3% of the way
// per block, and are earned again by the blocks the filter cancels.
constexpr float kSilentRenderRelax = 0.97f;
// Bins whose render power lies below this (about -60 dBFS per sample) carry no estimate.
constexpr float kMinBinRenderPower = 480.f * 1000.f;

}  // namespace

ErleEstimator::ErleEstimator(const EchoCanceller3Config& config) : config_(config.erle) {
  erle_.fill(config_.min);
  for (size_t k = 0; k < kFftBins; ++k) {
    max_erle_[k] = k < kFirstHighBin ? config_.max_l : config_.max_h;
  }
}

void ErleEstimator::Update(const Spectrum& render_power, const Spectrum& capture_power,
                           const Spectrum& error_power, bool render_active,
                           bool linear_converged, bool nearend_dominant) {
  if (!render_active) {
    if (config_.onset_detection && !nearend_dominant) {
      for (float& e : erle_) e = config_.min + (e - config_.min) * kSilentRenderRelax;
    }
    return;
  }
  // Separate partial sums, so that each addition need not wait for the one before it.
  constexpr size_t kPartialSums = 8;
  float capture_partial[kPartialSums] = {}, error_partial[kPartialSums] = {};
  size_t k = 0;
  for (; k + kPartialSums <= kFftBins; k += kPartialSums) {
#pragma omp simd
    for (size_t l = 0; l < kPartialSums; ++l) {
      capture_partial[l] += capture_power[k + l];
      error_partial[l] += error_power[k + l];
    }
  }
  float capture_sum = 0.f, error_sum = 0.f;
  for (; k < kFftBins; ++k) {
    capture_sum += capture_power[k];
    error_sum += error_power[k];
  }
  for (size_t l = 0; l < kPartialSums; ++l) {
    capture_sum += capture_partial[l];
    error_sum += error_partial[l];
  }
  if (linear_converged && !nearend_dominant) {
    // Branch-free, so that the loop vectorises: bins the render leaves quiet keep their value.
    const float lowest = config_.min;
#pragma omp simd
    for (size_t b = 0; b < kFftBins; ++b) {
      const float ratio = capture_power[b] / (error_power[b] + 1.f);
      const float value = erle_[b];
      const float smoothed = value + (ratio < value ? kFallRate : kRiseRate) * (ratio - value);
      const float highest = max_erle_[b];
      const float clamped =
          smoothed < lowest ? lowest : (highest < smoothed ? highest : smoothed);
      erle_[b] = render_power[b] < kMinBinRenderPower ? value : clamped;
    }
  }
  float db = 10.f * std::log10((capture_sum + 1.f) / (error_sum + 1.f));
  fullband_db_ += kFullbandRate * (db - fullband_db_);
}

void ErlEstimator::Update(float render_energy, float capture_energy, bool render_active) {
  if (!render_active) return;
  float db = 10.f * std::log10((render_energy + 1.f) / (capture_energy + 1.f));
  erl_db_ += kFullbandRate * (db - erl_db_);
}

}  // namespace sonalith::aec3
