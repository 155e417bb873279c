#include "realtime/realtime_promotion.h"

#include <macsim/mach.h>

namespace sonalith::realtime {
namespace {

uint32_t to_ticks(uint64_t nanoseconds, uint32_t numer, uint32_t denom) {
  return static_cast<uint32_t>(nanoseconds * denom / numer);
}

// The calling thread's port, given back however the caller leaves.
class ThreadPort {
 public:
  ThreadPort() : port_(mach_thread_self()) {}
  ThreadPort(const ThreadPort&) = delete;
  ThreadPort& operator=(const ThreadPort&) = delete;
  ~ThreadPort() { mach_port_deallocate(mach_task_self(), port_); }
  mach_port_t get() const { return port_; }

 private:
  mach_port_t port_;
};

}  // namespace

TimeConstraintTicks ticks_for_timebase(uint32_t numer, uint32_t denom) {
  return TimeConstraintTicks{to_ticks(kPeriodNs, numer, denom), to_ticks(kComputationNs, numer, denom),
                             to_ticks(kConstraintNs, numer, denom)};
}

RealtimeOutcome set_current_thread_realtime() {
  mach_timebase_info_data_t timebase{};
  if (mach_timebase_info(&timebase) != KERN_SUCCESS || timebase.numer == 0) {
    return {false, "mach_timebase_info failed"};
  }
  const TimeConstraintTicks ticks = ticks_for_timebase(timebase.numer, timebase.denom);
  thread_time_constraint_policy_data_t policy{ticks.period, ticks.computation, ticks.constraint, 1};
  const ThreadPort thread;
  const kern_return_t result = thread_policy_set(thread.get(), THREAD_TIME_CONSTRAINT_POLICY,
                                                 reinterpret_cast<thread_policy_t>(&policy),
                                                 THREAD_TIME_CONSTRAINT_POLICY_COUNT);
  if (result != KERN_SUCCESS) return {false, "thread_policy_set returned " + std::to_string(result)};
  return {true, std::nullopt};
}

}  // namespace sonalith::realtime
