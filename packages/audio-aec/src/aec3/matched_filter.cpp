#include "matched_filter.h"

#include <algorithm>
#include <cmath>

namespace sonalith::aec3 {
namespace {

constexpr float kStepSize = 0.7f;
// Guards the normalisation against a window of near silence.
constexpr float kMinWindowEnergy = 1e-3f;

}  // namespace

MatchedFilter::MatchedFilter(size_t num_filters, size_t filter_length, size_t hop)
    : num_filters_(num_filters),
      filter_length_(filter_length),
      hop_(hop),
      taps_(num_filters * filter_length, 0.f),
      error_reduction_(num_filters, 0.f),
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
      if (energy < kMinWindowEnergy) continue;
      const float gain = kStepSize * e / energy;
#pragma omp simd
      for (size_t j = 0; j < filter_length_; ++j) h[j] += gain * x[j];
    }
  }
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
