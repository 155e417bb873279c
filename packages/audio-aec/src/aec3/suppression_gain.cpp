#include "suppression_gain.h"

#include <algorithm>

namespace sonalith::aec3 {
namespace {

// The configuration counts its mask bands in 250 Hz steps.
constexpr float kConfigBandHz = 250.f;

float MaskGain(float enr, float emr, float transparent, float suppress, float emr_transparent) {
  if (enr <= transparent || emr <= emr_transparent) return 1.f;
  if (enr >= suppress) return 0.f;
  return (suppress - enr) / (suppress - transparent);
}

float Interpolate(float a, float b, float t) { return a + t * (b - a); }

// While the near end dominates, a bin that an echo peak closed reopens from -20 dB rather than
// from the configured floor: from that floor the rise limit needs some 85 ms to reach unity
// again, which cuts the start of every near-end syllable that follows an echo peak. Only bins
// where the near end clearly stands above the residual echo (this share of the normal
// tuning's transparent ratio) reopen so fast: a near-end decision that is wrong (echo the
// estimate missed) must not open the whole spectrum to it.
constexpr float kNearendRiseFloor = 0.1f;
constexpr float kClearShare = 0.4f;

}  // namespace

SuppressionGain::SuppressionGain(const EchoCanceller3Config& config)
    : config_(config.suppressor),
      normal_(Interpolated(config.suppressor.normal_tuning)),
      nearend_(Interpolated(config.suppressor.nearend_tuning)) {
  last_gain_.fill(1.f);
  // The low-frequency bins are those whose thresholds are the low-frequency mask's alone.
  const float last_lf_hz = (config_.last_lf_band + 1) * kConfigBandHz;
  const float first_hf_hz = config_.first_hf_band * kConfigBandHz;
  while (first_non_lf_bin_ < kFftBins) {
    const float hz = first_non_lf_bin_ * kHzPerBin;
    if (hz > last_lf_hz || hz >= first_hf_hz) break;
    ++first_non_lf_bin_;
  }
}

SuppressionGain::BinThresholds SuppressionGain::Interpolated(
    const EchoCanceller3Config::Suppressor::Tuning& tuning) const {
  BinThresholds b;
  b.max_inc_factor = tuning.max_inc_factor;
  b.max_dec_factor_lf = tuning.max_dec_factor_lf;
  const float last_lf_hz = (config_.last_lf_band + 1) * kConfigBandHz;
  const float first_hf_hz = config_.first_hf_band * kConfigBandHz;
  for (size_t k = 0; k < kFftBins; ++k) {
    const float hz = k * kHzPerBin;
    float t = 0.f;
    if (hz >= first_hf_hz) {
      t = 1.f;
    } else if (hz > last_lf_hz) {
      t = (hz - last_lf_hz) / (first_hf_hz - last_lf_hz);
    }
    b.transparent[k] =
        Interpolate(tuning.mask_lf.enr_transparent, tuning.mask_hf.enr_transparent, t);
    b.suppress[k] = std::max(b.transparent[k] + 1e-6f, Interpolate(tuning.mask_lf.enr_suppress,
                                                                   tuning.mask_hf.enr_suppress, t));
    b.emr_transparent[k] =
        Interpolate(tuning.mask_lf.emr_transparent, tuning.mask_hf.emr_transparent, t);
  }
  return b;
}

void SuppressionGain::Compute(const Spectrum& nearend, const Spectrum& residual_echo,
                              const Spectrum& noise, bool nearend_state, Spectrum& gain) {
  const BinThresholds& b = nearend_state ? nearend_ : normal_;
  for (size_t k = 0; k < kFftBins; ++k) {
    const float enr = residual_echo[k] / (nearend[k] + 1.f);
    const float emr = residual_echo[k] / (noise[k] + 1.f);
    float g = MaskGain(enr, emr, b.transparent[k], b.suppress[k], b.emr_transparent[k]);

    // A gain that has reached zero rises from a small floor rather than staying stuck.
    const bool clear_nearend = nearend_state && enr <= kClearShare * normal_.transparent[k];
    const float rise_floor = clear_nearend
                                 ? std::max(config_.floor_first_increase, kNearendRiseFloor)
                                 : config_.floor_first_increase;
    const float max_gain = std::max(last_gain_[k] * b.max_inc_factor, rise_floor);
    g = std::min(g, max_gain);
    if (k < first_non_lf_bin_) g = std::max(g, last_gain_[k] * b.max_dec_factor_lf);
    gain[k] = g;
    last_gain_[k] = g;
  }
}

}  // namespace sonalith::aec3
