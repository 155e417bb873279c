#include "echo_canceller_retune.h"

#include <cmath>

namespace sonalith::aec {
namespace {

constexpr float kLfTransparentTarget = 20.f;
constexpr float kLfSuppressTarget = 30.f;
constexpr float kHfTransparentTarget = 10.f;
constexpr float kHfSuppressTarget = 15.f;
constexpr float kMaxDecFactorLfTarget = 0.9f;
constexpr int kTriggerThresholdTarget = 1;
constexpr int kHoldDurationTarget = 300;
constexpr float kNearendEnrThresholdTarget = 2.f;

constexpr float kErleMaxTarget = 20.f;
constexpr float kErleMinTarget = 4.f;
constexpr float kStrongEchoPath = 0.5f;

float Toward(float x, float target, float s) {
  return x > 0.f ? x * std::pow(target / x, s) : x + s * (target - x);
}

int Toward(int n, int target, float s) {
  return static_cast<int>(Toward(static_cast<float>(n), static_cast<float>(target), s));
}

void RetuneTuning(aec3::EchoCanceller3Config::Suppressor::Tuning& tuning, float s) {
  tuning.mask_lf.enr_transparent = Toward(tuning.mask_lf.enr_transparent, kLfTransparentTarget, s);
  tuning.mask_lf.enr_suppress = Toward(tuning.mask_lf.enr_suppress, kLfSuppressTarget, s);
  tuning.mask_hf.enr_transparent = Toward(tuning.mask_hf.enr_transparent, kHfTransparentTarget, s);
  tuning.mask_hf.enr_suppress = Toward(tuning.mask_hf.enr_suppress, kHfSuppressTarget, s);
  tuning.max_dec_factor_lf = Toward(tuning.max_dec_factor_lf, kMaxDecFactorLfTarget, s);
}

}  // namespace

void RetuneForVoicePriority(aec3::EchoCanceller3Config& config, float s) {
  RetuneTuning(config.suppressor.normal_tuning, s);
  RetuneTuning(config.suppressor.nearend_tuning, s);
  auto& nearend = config.suppressor.dominant_nearend_detection;
  nearend.trigger_threshold = Toward(nearend.trigger_threshold, kTriggerThresholdTarget, s);
  nearend.hold_duration = Toward(nearend.hold_duration, kHoldDurationTarget, s);
  nearend.enr_threshold = Toward(nearend.enr_threshold, kNearendEnrThresholdTarget, s);
}

void RetuneForEchoPath(aec3::EchoCanceller3Config& config, float e) {
  config.echo_removal_control.has_clock_drift = false;
  config.echo_removal_control.linear_and_stable_echo_path = true;
  auto& erle = config.erle;
  erle.max_h = erle.max_h + e * (kErleMaxTarget - erle.max_h);
  erle.min = erle.min + e * (kErleMinTarget - erle.min);
  erle.max_l = erle.max_l + e * (kErleMaxTarget - erle.max_l);
  erle.clamp_quality_estimate_to_one = e >= kStrongEchoPath;
  config.ep_strength.echo_can_saturate = e < kStrongEchoPath;
  config.ep_strength.use_conservative_tail_frequency_response = e < kStrongEchoPath;
}

}  // namespace sonalith::aec
