#include "matched_filter.h"

#include <algorithm>
#include <cmath>

namespace sonalith::aec3 {
namespace {

constexpr float kStepSize = 0.7f;
// Regularises the normalisation per tap: a tenth of the power of the quietest render that
// counts as active (16-bit scale). Without it a lag window that falls into a pause of the far
// end takes huge steps from whatever the capture holds then (echo tail, noise) and diverges.
constexpr float kRegularisationPerTap = 1000.f;
constexpr float kTapPowerSmoothing = 0.2f;
// A second rise of the response to this share of its peak, after a gap, is a repetition.
constexpr float kRepeatShare = 0.8f;

}  // namespace

MatchedFilter::MatchedFilter(size_t num_filters, size_t filter_length, size_t hop)
    : num_filters_(num_filters),
      filter_length_(filter_length),
      hop_(hop),
      taps_(num_filters * filter_length, 0.f),
      tap_power_(num_filters * filter_length, 0.f),
      error_reduction_(num_filters, 0.f),
      envelope_(filter_length, 0.f),
      window_energy_(num_filters, 0.f),
      ring_size_(max_lag() + 64) {
  render_.assign(2 * ring_size_, 0.f);
}

void MatchedFilter::AppendRender(const float* render, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    newest_ = newest_ == 0 ? ring_size_ - 1 : newest_ - 1;
    render_[newest_] = render[i];
    render_[newest_ + ring_size_] = render[i];
  }
}

// The window whose first (newest) sample lies `back` samples before the newest render sample;
// it holds filter_length_ samples going back in time.
const float* MatchedFilter::RenderWindow(size_t back) const {
  return render_.data() + newest_ + back;
}

void MatchedFilter::Update(const float* capture, size_t n, bool render_active) {
  std::fill(error_reduction_.begin(), error_reduction_.end(), 0.f);
  capture_energy_ = 0.f;
  // Without render nothing adapts and no peak is read, so the predictions are not needed.
  if (!render_active) return;
  const float regularisation = kRegularisationPerTap * static_cast<float>(filter_length_);
  for (size_t i = 0; i < n; ++i) {
    // Render samples appended after capture sample i belong to later capture samples.
    const size_t newer = n - 1 - i;
    const float y = capture[i];
    capture_energy_ += y * y;
    for (size_t f = 0; f < num_filters_; ++f) {
      // Tap j holds lag f * hop_ + j.
      const float* x = RenderWindow(newer + f * hop_);
      float* h = taps_.data() + f * filter_length_;
      float prediction = 0.f;
#pragma omp simd reduction(+ : prediction)
      for (size_t j = 0; j < filter_length_; ++j) prediction += h[j] * x[j];
      // The window moves one sample newer per capture sample: its energy gains the new sample
      // and loses the one that left. Summed afresh once per update, so rounding cannot drift.
      float& energy = window_energy_[f];
      if (i == 0) {
        energy = 0.f;
#pragma omp simd reduction(+ : energy)
        for (size_t j = 0; j < filter_length_; ++j) energy += x[j] * x[j];
      } else {
        energy = std::max(0.f, energy + (x[0] * x[0] - x[filter_length_] * x[filter_length_]));
      }
      const float e = y - prediction;
      error_reduction_[f] += y * y - e * e;
      const float gain = kStepSize * e / (energy + regularisation);
#pragma omp simd
      for (size_t j = 0; j < filter_length_; ++j) h[j] += gain * x[j];
    }
  }
  // The taps of an NLMS filter jitter from update to update; their power averaged over about
  // 25 ms of render shows the response's shape.
#pragma omp simd
  for (size_t j = 0; j < taps_.size(); ++j) {
    tap_power_[j] += kTapPowerSmoothing * (taps_[j] * taps_[j] - tap_power_[j]);
  }
}

float MatchedFilter::OnsetLag(size_t filter, float onset_share) const {
  const float* p = tap_power_.data() + filter * filter_length_;
  // Tap power summed over the kOnsetWindow taps up to each tap: the misadjustment noise of
  // single taps averages out, while the sum still rises where the echo arrives.
  float sum = 0.f, strongest = 0.f;
  size_t strongest_at = 0;
  for (size_t j = 0; j < filter_length_; ++j) {
    sum += p[j];
    if (j >= kOnsetWindow) sum -= p[j - kOnsetWindow];
    envelope_[j] = std::max(sum, 0.f);
    if (envelope_[j] > strongest) strongest = envelope_[j], strongest_at = j;
  }
  // Back from the strongest part of the response to where it rises out of the noise.
  size_t onset = strongest_at;
  while (onset > 0 && envelope_[onset - 1] >= onset_share * strongest) --onset;
  // A periodic render makes the response a comb of equally good lags a pitch period apart:
  // after the onset it drops back into the noise and rises again as strongly. Any of its teeth
  // could be the delay, so none is.
  bool dropped = false;
  for (size_t j = onset; j < filter_length_; ++j) {
    if (envelope_[j] < onset_share * strongest) {
      dropped = true;
    } else if (dropped && envelope_[j] >= kRepeatShare * strongest) {
      return -1.f;
    }
  }
  return static_cast<float>(filter * hop_ + onset);
}

float MatchedFilter::RenderSimilarity(size_t window, size_t min_lag, size_t max_lag) const {
  const float* x = RenderWindow(0);
  float energy = 0.f;
  for (size_t n = 0; n < window; ++n) energy += x[n] * x[n];
  if (energy <= 0.f) return 0.f;
  float best = 0.f;
  for (size_t lag = min_lag; lag <= max_lag && lag + window < ring_size_; ++lag) {
    float c = 0.f, lagged = 0.f;
    for (size_t n = 0; n < window; ++n) {
      c += x[n] * x[n + lag];
      lagged += x[n + lag] * x[n + lag];
    }
    if (c > 0.f && lagged > 0.f) best = std::max(best, c / std::sqrt(energy * lagged));
  }
  return best;
}

MatchedFilter::Peak MatchedFilter::BestPeak() const {
  size_t best = static_cast<size_t>(
      std::max_element(error_reduction_.begin(), error_reduction_.end()) -
      error_reduction_.begin());
  const float* h = taps_.data() + best * filter_length_;
  size_t peak = 0;
  float peak_power = 0.f;
  float total = 0.f;
  for (size_t j = 0; j < filter_length_; ++j) {
    float p = h[j] * h[j];
    total += p;
    if (p > peak_power) {
      peak_power = p;
      peak = j;
    }
  }
  float lag = static_cast<float>(peak);
  if (peak > 0 && peak + 1 < filter_length_) {
    // Parabola through the magnitudes around the peak.
    float a = std::fabs(h[peak - 1]), b = std::fabs(h[peak]), c = std::fabs(h[peak + 1]);
    float denominator = a - 2.f * b + c;
    if (denominator < 0.f) lag += 0.5f * (a - c) / denominator;
  }
  return {lag + static_cast<float>(best * hop_), total > 0.f ? peak_power / total : 0.f,
          error_reduction_[best], capture_energy_};
}

}  // namespace sonalith::aec3
