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

}  // namespace

SuppressionGain::SuppressionGain(const EchoCanceller3Config& config)
    : config_(config.suppressor) {
  last_gain_.fill(1.f);
}

void SuppressionGain::Compute(const Spectrum& nearend, const Spectrum& residual_echo,
                              const Spectrum& noise, bool nearend_state, Spectrum& gain) {
  const auto& tuning = nearend_state ? config_.nearend_tuning : config_.normal_tuning;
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
    const float transparent =
        Interpolate(tuning.mask_lf.enr_transparent, tuning.mask_hf.enr_transparent, t);
    const float suppress = std::max(
        transparent + 1e-6f, Interpolate(tuning.mask_lf.enr_suppress, tuning.mask_hf.enr_suppress, t));
    const float emr_transparent =
        Interpolate(tuning.mask_lf.emr_transparent, tuning.mask_hf.emr_transparent, t);

    const float enr = residual_echo[k] / (nearend[k] + 1.f);
    const float emr = residual_echo[k] / (noise[k] + 1.f);
    float g = MaskGain(enr, emr, transparent, suppress, emr_transparent);

    // A gain that has reached zero rises from a small floor rather than staying stuck.
    const float max_gain = std::max(last_gain_[k] * tuning.max_inc_factor, config_.floor_first_increase);
    g = std::min(g, max_gain);
    if (t == 0.f) g = std::max(g, last_gain_[k] * tuning.max_dec_factor_lf);
    gain[k] = g;
    last_gain_[k] = g;
  }
}

}  // namespace sonalith::aec3
