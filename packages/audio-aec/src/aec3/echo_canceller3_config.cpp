#include "echo_canceller3_config.h"

#include <algorithm>
#include <cmath>

namespace sonalith::aec3 {
namespace {

// Each Limit returns true when the value was already inside [min, max]. NaN counts as outside
// and becomes the lower bound.
bool Limit(float* value, float min, float max) {
  float clamped = std::isnan(*value) ? min : std::clamp(*value, min, max);
  bool unchanged = clamped == *value;
  *value = clamped;
  return unchanged;
}

bool Limit(size_t* value, size_t min, size_t max) {
  size_t clamped = std::clamp(*value, min, max);
  bool unchanged = clamped == *value;
  *value = clamped;
  return unchanged;
}

bool Limit(int* value, int min, int max) {
  int clamped = std::clamp(*value, min, max);
  bool unchanged = clamped == *value;
  *value = clamped;
  return unchanged;
}

bool LimitMasks(EchoCanceller3Config::Suppressor::MaskingThresholds* mask) {
  bool ok = Limit(&mask->enr_transparent, 0.f, 100.f);
  ok = Limit(&mask->enr_suppress, 0.f, 100.f) && ok;
  ok = Limit(&mask->emr_transparent, 0.f, 100.f) && ok;
  return ok;
}

bool LimitTuning(EchoCanceller3Config::Suppressor::Tuning* tuning) {
  bool ok = LimitMasks(&tuning->mask_lf);
  ok = LimitMasks(&tuning->mask_hf) && ok;
  ok = Limit(&tuning->max_inc_factor, 0.f, 100.f) && ok;
  ok = Limit(&tuning->max_dec_factor_lf, 0.f, 100.f) && ok;
  return ok;
}

}  // namespace

bool EchoCanceller3Config::Validate(EchoCanceller3Config* config) {
  EchoCanceller3Config* c = config;
  bool ok = true;

  ok = Limit(&c->delay.default_delay, 0, 5000) && ok;
  ok = Limit(&c->delay.delay_headroom_samples, 0, 500) && ok;
  ok = Limit(&c->delay.hysteresis_limit_blocks, 0, 500) && ok;
  ok = Limit(&c->delay.delay_estimate_smoothing, 0.f, 1.f) && ok;
  ok = Limit(&c->delay.delay_candidate_detection_threshold, 0.f, 1.f) && ok;
  ok = Limit(&c->delay.delay_selection_thresholds.initial, 1, 250) && ok;
  ok = Limit(&c->delay.delay_selection_thresholds.converged, 1, 250) && ok;

  ok = Limit(&c->filter.refined.length_blocks, 1, 50) && ok;
  ok = Limit(&c->filter.refined.leakage_converged, 0.f, 1000.f) && ok;
  ok = Limit(&c->filter.refined.leakage_diverged, 0.f, 1000.f) && ok;
  ok = Limit(&c->filter.refined.error_floor, 0.f, 1000.f) && ok;
  ok = Limit(&c->filter.refined.error_ceil, 0.f, 100000000.f) && ok;
  ok = Limit(&c->filter.refined.noise_gate, 0.f, 100000000.f) && ok;
  ok = Limit(&c->filter.coarse.length_blocks, 1, 50) && ok;
  ok = Limit(&c->filter.coarse.rate, 0.f, 1.f) && ok;
  ok = Limit(&c->filter.coarse.noise_gate, 0.f, 100000000.f) && ok;

  ok = Limit(&c->erle.min, 1.f, 100000.f) && ok;
  ok = Limit(&c->erle.max_l, 1.f, 100000.f) && ok;
  ok = Limit(&c->erle.max_h, 1.f, 100000.f) && ok;
  if (c->erle.min > c->erle.max_l || c->erle.min > c->erle.max_h) {
    c->erle.min = std::min(c->erle.max_l, c->erle.max_h);
    ok = false;
  }
  ok = Limit(&c->erle.num_sections, 1, c->filter.refined.length_blocks) && ok;

  ok = Limit(&c->ep_strength.default_gain, 0.f, 1000000.f) && ok;
  ok = Limit(&c->ep_strength.default_len, -1.f, 1.f) && ok;
  ok = Limit(&c->ep_strength.nearend_len, -1.f, 1.f) && ok;

  ok = Limit(&c->render_levels.active_render_limit, 0.f, 32768.f) && ok;
  ok = Limit(&c->render_levels.poor_excitation_render_limit, 0.f, 32768.f) && ok;

  ok = Limit(&c->echo_model.noise_floor_hold, 0, 1000) && ok;
  ok = Limit(&c->echo_model.noise_gate_power, 0.f, 1000000.f) && ok;
  ok = Limit(&c->comfort_noise.noise_floor_dbfs, -200.f, 0.f) && ok;

  ok = Limit(&c->suppressor.nearend_average_blocks, 1, 5000) && ok;
  ok = LimitTuning(&c->suppressor.normal_tuning) && ok;
  ok = LimitTuning(&c->suppressor.nearend_tuning) && ok;
  ok = Limit(&c->suppressor.last_lf_band, 0, 64) && ok;
  ok = Limit(&c->suppressor.first_hf_band, 0, 64) && ok;
  if (c->suppressor.first_hf_band < c->suppressor.last_lf_band) {
    c->suppressor.first_hf_band = c->suppressor.last_lf_band;
    ok = false;
  }
  auto& dn = c->suppressor.dominant_nearend_detection;
  ok = Limit(&dn.enr_threshold, 0.f, 1000000.f) && ok;
  ok = Limit(&dn.enr_exit_threshold, 0.f, 1000000.f) && ok;
  ok = Limit(&dn.snr_threshold, 0.f, 1000000.f) && ok;
  ok = Limit(&dn.hold_duration, 0, 10000) && ok;
  ok = Limit(&dn.trigger_threshold, 0, 10000) && ok;
  ok = Limit(&c->suppressor.floor_first_increase, 0.f, 1000000.f) && ok;
  return ok;
}

}  // namespace sonalith::aec3
