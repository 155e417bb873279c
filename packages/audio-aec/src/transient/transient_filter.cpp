#include "transient/transient_filter.h"

#include <algorithm>
#include <cmath>

namespace sonalith {
namespace {

// Floors never fall below this, so that ratios against them stay meaningful after silence.
constexpr double kFloorMinimum = 1e-16;
// Gain above which a release is complete.
constexpr double kReleaseDoneGain = 0.9999;
// Lowest gain reported as an event's depth.
constexpr double kDepthGainMinimum = 1e-9;

constexpr const char* kLevelNames[kTransientModeCount] = {nullptr, "low", "medium", "high"};

}  // namespace

void TransientFilter::configure(std::uint32_t requested_mode, double sample_rate) {
  const std::uint8_t mode =
      requested_mode < kTransientModeCount ? static_cast<std::uint8_t>(requested_mode) : 0;
  if (mode == mode_ && sample_rate == sample_rate_) return;

  const std::uint8_t previous_mode = mode_;
  mode_ = mode;
  sample_rate_ = sample_rate;
  if (mode == 0) return;  // off: the state is frozen until the next switch-on resets it

  settings_ = derive_transient_settings(mode, sample_rate);
  if (previous_mode != 0 && state_.delay_line.size() == settings_.lookahead) return;
  reset_state();
  state_.fade = 0.0;  // fade in after the zero-filled lookahead
}

void TransientFilter::reset_state() {
  TransientState fresh;
  fresh.delay_line.assign(settings_.lookahead, 0.0f);
  fresh.event_len = state_.event_len;
  fresh.event_peak = state_.event_peak;
  fresh.sum_a = state_.sum_a;
  fresh.sum_b = state_.sum_b;
  fresh.rearm_lock = state_.rearm_lock;
  fresh.fast_release = state_.fast_release;
  fresh.ducked_count = state_.ducked_count;
  fresh.aborted_count = state_.aborted_count;
  fresh.ducking = state_.ducking;
  fresh.last_depth_db = state_.last_depth_db;
  state_ = std::move(fresh);
}

// Inlined into the block loop so that the running state can stay in registers.
[[gnu::always_inline]] inline void TransientFilter::process_sample(float& sample) {
  const TransientSettings& s = settings_;
  TransientState& st = state_;

  // The detector sees a non-finite sample as silence so that it cannot poison the recursive
  // band filters for good; the audio path still carries the sample unchanged.
  const double x = std::isfinite(sample) ? static_cast<double>(sample) : 0.0;

  st.hp_out = s.hp_coef * (st.hp_out + x - st.prev_in);
  st.prev_in = x;
  st.lp_out = st.lp_out + s.lp_coef * (x - st.lp_out);
  const double e_hp = st.hp_out * st.hp_out;
  const double e_lp = st.lp_out * st.lp_out;

  st.hp_peak = std::max(e_hp, st.hp_peak * s.peak_decay);
  st.lp_peak = std::max(e_lp, st.lp_peak * s.peak_decay);
  st.lp_env = st.lp_env + s.env_coef * (std::fabs(st.lp_out) - st.lp_env);
  st.samples_seen += 1;

  const double lp_env_energy = st.lp_env * st.lp_env;
  if (st.samples_seen > s.warmup) {
    st.hp_floor = st.hp_avg < st.hp_floor ? st.hp_avg : st.hp_floor * s.floor_rise;
    st.lp_floor = lp_env_energy < st.lp_floor ? lp_env_energy : st.lp_floor * s.floor_rise;
    st.hp_floor = std::max(st.hp_floor, kFloorMinimum);
    st.lp_floor = std::max(st.lp_floor, kFloorMinimum);
  }

  // Sustained low-band energy (speech) holds off detection.
  if (st.lp_peak > st.hp_peak && lp_env_energy > s.speech_ratio * st.lp_floor) {
    st.hold = s.speech_hold;
  } else if (st.hold > 0) {
    st.hold -= 1;
  }
  const bool held = st.hold > 0;

  bool triggered = false;
  if (st.samples_seen <= s.warmup || held || st.phase == TransientPhase::Ducking ||
      st.rearm_lock) {
    st.hp_avg = st.hp_avg + s.avg_coef * (e_hp - st.hp_avg);
    if (st.rearm_lock && st.hp_peak <= s.floor_ratio * st.hp_floor) st.rearm_lock = false;
  } else {
    triggered = e_hp >= s.trigger_ratio * st.hp_avg && e_hp >= s.floor_ratio * st.hp_floor &&
                e_hp > st.lp_peak;
    st.hp_avg = st.hp_avg + s.avg_coef * (e_hp - st.hp_avg);
    if (triggered) {
      st.phase = TransientPhase::Ducking;
      st.event_peak = st.hp_peak;
      st.quiet_since.reset();
      st.sum_a = 0.0;
      st.sum_b = 0.0;
      st.min_gain = st.gain;
      st.ducked_count += 1;
      st.event_len = 1;
    }
  }

  switch (st.phase) {
    case TransientPhase::Idle:
      st.ducking = false;
      break;
    case TransientPhase::Releasing: {
      const double r = (held || st.fast_release) ? s.release_fast : s.release_slow;
      st.gain = 1.0 - r * (1.0 - st.gain);
      if (st.gain > kReleaseDoneGain) {
        st.gain = 1.0;
        st.phase = TransientPhase::Idle;
      }
      st.ducking = false;
      break;
    }
    case TransientPhase::Ducking:
      st.ducking = step_event(e_hp, held, triggered);
      break;
  }

  const float delayed = st.delay_line[st.write_index];
  st.delay_line[st.write_index] = sample;
  st.write_index += 1;
  if (st.write_index == st.delay_line.size()) st.write_index = 0;

  const double d = delayed;
  if (st.fade < 1.0) {
    st.fade = std::min(st.fade + s.fade_step, 1.0);
    sample = static_cast<float>(st.fade * (st.gain * d));
  } else if (st.gain == 1.0) {
    sample = delayed;
  } else {
    sample = static_cast<float>(st.gain * d);
  }
}

void TransientFilter::process(std::span<float> block) {
  // Without a delay line (a sample rate too low or too high for the lookahead) blocks pass.
  if (mode_ == 0 || block.empty() || state_.delay_line.empty()) return;
  for (float& sample : block) process_sample(sample);
}

// One sample of a running event; returns whether the event is still running afterwards.
bool TransientFilter::step_event(double e_hp, bool held, bool triggered) {
  const TransientSettings& s = settings_;
  TransientState& st = state_;

  if (!triggered) st.event_len += 1;
  const std::uint64_t k = st.event_len;

  if (k <= s.lookahead) st.event_peak = std::max(st.event_peak, st.hp_peak);
  if (s.window_a_start < k && k <= s.window_a_end) {
    st.sum_a += e_hp;
  } else if (s.window_a_end < k && k <= s.window_b_end) {
    st.sum_b += e_hp;
  }
  // The ramp reaches the duck gain just as the triggering sample leaves the delay line.
  if (k > s.window_b_end) st.gain = std::max(st.gain - s.attack_step, s.duck_gain);
  st.min_gain = std::min(st.min_gain, st.gain);

  const double quiet_level = s.floor_ratio * st.hp_floor;
  if (st.hp_peak > quiet_level) {
    st.quiet_since.reset();
  } else if (!st.quiet_since) {
    st.quiet_since = k;
  }

  const bool aborted = held ||
                       (k == s.decay_check && st.hp_peak > s.decay_ratio * st.event_peak) ||
                       (k == s.window_b_end && st.sum_b * s.energy_ratio > st.sum_a);
  if (aborted) {
    finish_event(true);
    return false;
  }

  const std::uint64_t past = k < s.lookahead ? 0 : k - s.lookahead;
  const bool calmed = st.hp_peak <= quiet_level && past >= s.end_min && st.quiet_since &&
                      k >= *st.quiet_since + s.lookahead;
  if (calmed || past >= s.end_max) {
    finish_event(false);
    return false;
  }
  return true;
}

void TransientFilter::finish_event(bool aborted) {
  TransientState& st = state_;
  if (aborted) {
    st.rearm_lock = true;
    st.aborted_count += 1;
  }
  st.fast_release = aborted;
  st.phase = TransientPhase::Releasing;
  st.last_depth_db = 20.0 * std::log10(std::max(st.min_gain, kDepthGainMinimum));
}

std::optional<ClickFilterStateReport> report_click_filter_state(const TransientFilter& filter) {
  if (filter.mode() == 0) return std::nullopt;
  const TransientState& st = filter.state();
  return ClickFilterStateReport{kLevelNames[filter.mode()], st.ducked_count, st.aborted_count,
                                st.ducking, st.last_depth_db, kTransientLatencyMs};
}

}  // namespace sonalith
