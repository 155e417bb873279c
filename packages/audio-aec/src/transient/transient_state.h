#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sonalith {

enum class TransientPhase : std::uint8_t { Idle = 0, Ducking = 1, Releasing = 2 };

// Running state of the click suppressor. `reset_state` restores the fields with a default value
// here (those marked "reset"); the event fields are set at each trigger, the rest is kept.
struct TransientState {
  std::vector<float> delay_line;  // reset: `lookahead` zeros
  std::uint64_t write_index = 0;  // reset
  double prev_in = 0.0;           // reset: band-split filter state
  double hp_out = 0.0;            // reset
  double lp_out = 0.0;            // reset
  double hp_avg = 0.0;            // reset: 20 ms average of the high band's energy
  double hp_floor = 1.0;          // reset: noise floor of hp_avg
  double lp_env = 0.0;            // reset: 30 ms average of the low band's magnitude
  double lp_floor = 1.0;          // reset: noise floor of lp_env squared
  double hp_peak = 0.0;           // reset
  double lp_peak = 0.0;           // reset
  std::uint64_t hold = 0;         // reset: remaining samples of the speech hold
  std::uint64_t samples_seen = 0; // reset
  double gain = 1.0;              // reset: ducking gain
  double fade = 1.0;              // reset (0 after a reconfiguring reset)
  TransientPhase phase = TransientPhase::Idle;  // reset
  std::optional<std::uint64_t> quiet_since;     // reset

  std::uint64_t event_len = 0;  // samples since the event started (1 at the trigger)
  double event_peak = 0.0;      // highest hp_peak in the event's first `lookahead` samples
  double sum_a = 0.0;           // high-band energy over the event's first window
  double sum_b = 0.0;           // and over its second
  double min_gain = 1.0;        // reset: lowest gain of the event

  bool rearm_lock = false;    // kept: after an abort, no trigger until the high band calms
  bool fast_release = false;  // kept: the last event was aborted
  std::uint32_t ducked_count = 0;   // kept: events started in the filter's lifetime
  std::uint32_t aborted_count = 0;  // kept: events aborted
  bool ducking = false;             // kept: an event was running after the last sample
  double last_depth_db = 0.0;       // kept: depth of the last finished event
};

}  // namespace sonalith
