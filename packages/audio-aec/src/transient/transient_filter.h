#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "transient/transient_settings.h"
#include "transient/transient_state.h"

namespace sonalith {

// Click suppressor: delays the signal by a 3 ms lookahead, detects short bursts above 2 kHz on
// the undelayed input and ducks the gain as the burst leaves the delay line. Mode 0 is off:
// blocks pass unchanged and undelayed.
class TransientFilter {
 public:
  // A requested mode of 4 or more is taken as 0. Switching on from mode 0, or a change of the
  // sample rate that changes the lookahead, resets the running state and fades the output in.
  void configure(std::uint32_t requested_mode, double sample_rate);

  // Replaces the delay line by zeros and resets the running state; counters are kept.
  void reset_state();

  // Processes `block` in place: each output is the input `lookahead` samples earlier, times the
  // gain. The delay runs on across blocks of any length.
  void process(std::span<float> block);

  std::uint8_t mode() const { return mode_; }
  double sample_rate() const { return sample_rate_; }
  const TransientSettings& settings() const { return settings_; }
  const TransientState& state() const { return state_; }

 private:
  void process_sample(float& sample);
  bool step_event(double e_hp, bool held, bool triggered);
  void finish_event(bool aborted);

  std::uint8_t mode_ = 0;
  double sample_rate_ = 0.0;
  TransientSettings settings_;
  TransientState state_;
};

// What the host is shown of a click suppressor; absent when its mode is 0.
struct ClickFilterStateReport {
  const char* level;  // "low", "medium" or "high"
  std::uint32_t ducked;
  std::uint32_t aborted;
  bool ducking;
  double last_depth_db;
  double latency_ms;
};

std::optional<ClickFilterStateReport> report_click_filter_state(const TransientFilter& filter);

}  // namespace sonalith
