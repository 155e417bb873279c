#pragma once

#include <cstddef>
#include <vector>

namespace sonalith::aec3 {

// A bank of NLMS filters over the decimated render signal, each covering its own lag range,
// that predict the decimated capture signal. The filter that explains the capture best holds
// the echo's direct path as its strongest tap. Short filters converge much faster than one
// long filter over the whole range.
class MatchedFilter {
 public:
  struct Peak {
    float lag;           // in decimated samples, refined between taps
    float dominance;     // peak tap power over the filter's total power
    float error_reduction;  // capture energy explained by the best filter over the last update
    float capture_energy;   // capture energy of the last update
  };

  // Where the echo starts in filter f: going back from the strongest part of its response, the
  // first tap where the power of the taps up to it stays above onset_share of that strongest
  // part. In a reverberant room no tap dominates, but the response still rises out of the
  // filter's noise where the sound arrives. Negative when the response repeats itself (a
  // periodic render), which leaves the delay ambiguous.
  float OnsetLag(size_t filter, float onset_share) const;
  // Peak normalised autocorrelation of the newest `window` render samples over lags
  // [min_lag, max_lag], any of which the ring holds: near 1 for a render that repeats itself
  // exactly (over pitch lags, a periodic render).
  float RenderSimilarity(size_t window, size_t min_lag, size_t max_lag) const;
  // The smoothed power of filter f's taps [from, to).
  float TapPower(size_t filter, size_t from, size_t to) const;
  // Capture energy explained by filter f over the last update, and the capture energy.
  float error_reduction(size_t f) const { return error_reduction_[f]; }
  float capture_energy() const { return capture_energy_; }

  // num_filters filters of filter_length taps, each starting hop lags after the previous one.
  MatchedFilter(size_t num_filters, size_t filter_length, size_t hop);

  size_t max_lag() const { return (num_filters_ - 1) * hop_ + filter_length_; }

  // Appends decimated render samples; they must be appended before the capture samples of the
  // same moment are given to Update.
  void AppendRender(const float* render, size_t n);

  // Adapts every filter on n decimated capture samples, at step_scale times the normal step.
  // The filters only adapt while render_active, so that silence does not erase what they
  // learned; without render they do not predict either, and every error reduction reads zero.
  void Update(const float* capture, size_t n, bool render_active, float step_scale);

  // The strongest tap of the filter with the largest error reduction in the last update.
  Peak BestPeak() const;

 private:
  const float* RenderWindow(size_t back) const;

  size_t num_filters_;
  size_t filter_length_;
  size_t hop_;
  std::vector<float> taps_;             // num_filters_ x filter_length_
  std::vector<float> tap_power_;        // smoothed squares of the taps
  std::vector<float> error_reduction_;  // per filter
  static constexpr size_t kOnsetWindow = 16;
  mutable std::vector<float> envelope_;  // scratch of OnsetLag
  float capture_energy_ = 0.f;
  std::vector<float> window_energy_;    // per filter: energy of its current render window
  // Mirrored ring, newest sample first: each sample is written twice, so any window of history
  // is contiguous and runs in the taps' order (lag 0 first), which keeps the tap loops simple
  // forward loops that vectorise.
  std::vector<float> render_;
  size_t ring_size_;
  size_t newest_ = 0;
};

}  // namespace sonalith::aec3
