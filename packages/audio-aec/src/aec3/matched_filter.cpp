#include "matched_filter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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

// The tap loops keep kPartialSums sums apart, so that each addition need not wait for the one
// before it; a single running sum would make every tap wait on the previous one's addition.
constexpr size_t kPartialSums = 16;

// Returns h . x and stores x . x in energy, in one pass.
float DotAndEnergy(const float* h, const float* x, size_t n, float& energy) {
  float dot[kPartialSums] = {}, square[kPartialSums] = {};
  size_t j = 0;
  for (; j + kPartialSums <= n; j += kPartialSums) {
#pragma omp simd
    for (size_t l = 0; l < kPartialSums; ++l) {
      dot[l] += h[j + l] * x[j + l];
      square[l] += x[j + l] * x[j + l];
    }
  }
  float dot_sum = 0.f, square_sum = 0.f;
  for (; j < n; ++j) {
    dot_sum += h[j] * x[j];
    square_sum += x[j] * x[j];
  }
  for (size_t l = 0; l < kPartialSums; ++l) {
    dot_sum += dot[l];
    square_sum += square[l];
  }
  energy = square_sum;
  return dot_sum;
}

// The taps of an NLMS filter jitter from update to update; their power averaged over about
// 25 ms of render shows the response's shape.
void SmoothPower(const float* h, float* power, size_t n) {
#pragma omp simd
  for (size_t j = 0; j < n; ++j) power[j] += kTapPowerSmoothing * (h[j] * h[j] - power[j]);
}

// h += gain * x, then the smoothing of the taps' power, in one pass.
void AdaptAndSmoothPower(float* h, float gain, const float* x, float* power, size_t n) {
#pragma omp simd
  for (size_t j = 0; j < n; ++j) {
    const float adapted = h[j] + gain * x[j];
    h[j] = adapted;
    power[j] += kTapPowerSmoothing * (adapted * adapted - power[j]);
  }
}

// h += gain * x, and returns the adapted filter's prediction from next_x.
float AdaptAndPredict(float* h, float gain, const float* x, const float* next_x, size_t n) {
  float partial[kPartialSums] = {};
  size_t j = 0;
  for (; j + kPartialSums <= n; j += kPartialSums) {
#pragma omp simd
    for (size_t l = 0; l < kPartialSums; ++l) {
      const float adapted = h[j + l] + gain * x[j + l];
      h[j + l] = adapted;
      partial[l] += adapted * next_x[j + l];
    }
  }
  float sum = 0.f;
  for (; j < n; ++j) {
    h[j] += gain * x[j];
    sum += h[j] * next_x[j];
  }
  for (float p : partial) sum += p;
  return sum;
}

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

void MatchedFilter::Update(const float* capture, size_t n, bool render_active,
                           float step_scale) {
  std::fill(error_reduction_.begin(), error_reduction_.end(), 0.f);
  capture_energy_ = 0.f;
  // Without render nothing adapts and no peak is read, so the predictions are not needed.
  if (!render_active) return;
  for (size_t i = 0; i < n; ++i) capture_energy_ += capture[i] * capture[i];
  const float regularisation = kRegularisationPerTap * static_cast<float>(filter_length_);
  const float step = kStepSize * step_scale;
  // The filters are independent: each runs through the capture samples on its own, so that
  // its taps' update for one sample and its prediction of the next share one pass.
  for (size_t f = 0; f < num_filters_; ++f) {
    float* h = taps_.data() + f * filter_length_;
    // Render samples appended after capture sample i belong to later capture samples: the
    // window of sample i lies n - 1 - i samples back, and tap j holds lag f * hop_ + j.
    const float* x = RenderWindow(n - 1 + f * hop_);
    // The window moves one sample newer per capture sample: its energy gains the new sample
    // and loses the one that left. Summed afresh once per update, so rounding cannot drift.
    float energy = 0.f;
    float prediction = DotAndEnergy(h, x, filter_length_, energy);
    float& explained = error_reduction_[f];
    for (size_t i = 0; i < n; ++i, --x) {
      if (i > 0) {
        energy = std::max(0.f, energy + (x[0] * x[0] - x[filter_length_] * x[filter_length_]));
      }
      const float y = capture[i];
      const float e = y - prediction;
      explained += y * y - e * e;
      const float gain = step * e / (energy + regularisation);
      if (i + 1 < n) {
        prediction = AdaptAndPredict(h, gain, x, x - 1, filter_length_);
      } else {
        AdaptAndSmoothPower(h, gain, x, tap_power_.data() + f * filter_length_, filter_length_);
      }
    }
    window_energy_[f] = energy;
  }
  // Without capture samples no pass ran to smooth the taps' power.
  if (n == 0) SmoothPower(taps_.data(), tap_power_.data(), taps_.size());
}

float MatchedFilter::TapPower(size_t filter, size_t from, size_t to) const {
  const float* p = tap_power_.data() + filter * filter_length_;
  to = std::min(to, filter_length_);
  return from < to ? std::accumulate(p + from, p + to, 0.f) : 0.f;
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
