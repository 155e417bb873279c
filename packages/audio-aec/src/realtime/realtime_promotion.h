#pragma once
// Promotion of the calling thread to the Mach time-constraint policy, so that a host thread that
// processes audio every 10 ms is scheduled like an audio thread.
#include <cstdint>
#include <optional>
#include <string>

namespace sonalith::realtime {

inline constexpr const char* kPolicyClass = "time-constraint";
inline constexpr uint64_t kPeriodNs = 10'000'000;
inline constexpr uint64_t kComputationNs = 2'000'000;
inline constexpr uint64_t kConstraintNs = 5'000'000;

struct TimeConstraintTicks {
  uint32_t period = 0;
  uint32_t computation = 0;
  uint32_t constraint = 0;
};

// Nanoseconds to absolute-time ticks: ns * denom / numer in unsigned 64-bit arithmetic, truncated,
// then kept as the policy's 32-bit fields. numer must not be 0.
TimeConstraintTicks ticks_for_timebase(uint32_t numer, uint32_t denom);

struct RealtimeOutcome {
  bool granted = false;
  std::optional<std::string> error;  // why the policy was not set
};

// Sets the policy on the calling thread only. Failures are reported, never thrown.
RealtimeOutcome set_current_thread_realtime();

}  // namespace sonalith::realtime
