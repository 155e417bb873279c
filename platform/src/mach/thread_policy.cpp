// Scheduling policies of threads, recorded per thread port.
#include <cstring>

#include "macsim/faults.h"
#include "mach_state.h"

namespace {

bool known_thread(const macsim::mach::MachState& s, thread_act_t thread) {
  return thread == macsim::current_thread_port() || s.portReferences.contains(thread) || s.policies.contains(thread);
}

}  // namespace

std::optional<thread_time_constraint_policy> macsim::recorded_time_constraint_policy(mach_port_t thread) {
  auto& s = mach::state();
  std::lock_guard lock(s.mutex);
  auto it = s.policies.find(thread);
  if (it == s.policies.end()) return std::nullopt;
  return it->second;
}

extern "C" {

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                mach_msg_type_number_t count) {
  auto fault = macsim::fault_point("thread_policy_set");
  if (fault.is_status()) return fault.status();
  if (fault.is_null()) return KERN_FAILURE;
  if (flavor != THREAD_TIME_CONSTRAINT_POLICY || policy == nullptr || count < THREAD_TIME_CONSTRAINT_POLICY_COUNT)
    return KERN_INVALID_ARGUMENT;
  thread_time_constraint_policy value;
  std::memcpy(&value, policy, sizeof value);
  // The kernel refuses a computation that does not fit its constraint.
  if (value.computation == 0 || value.constraint < value.computation) return KERN_INVALID_ARGUMENT;
  auto& s = macsim::mach::state();
  std::lock_guard lock(s.mutex);
  if (!known_thread(s, thread)) return KERN_INVALID_ARGUMENT;
  s.policies[thread] = value;
  return KERN_SUCCESS;
}

kern_return_t thread_policy_get(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                mach_msg_type_number_t* count, boolean_t* getDefault) {
  auto fault = macsim::fault_point("thread_policy_get");
  if (fault.is_status()) return fault.status();
  if (fault.is_null()) return KERN_FAILURE;
  if (flavor != THREAD_TIME_CONSTRAINT_POLICY || policy == nullptr || count == nullptr || getDefault == nullptr ||
      *count < THREAD_TIME_CONSTRAINT_POLICY_COUNT)
    return KERN_INVALID_ARGUMENT;
  auto& s = macsim::mach::state();
  std::lock_guard lock(s.mutex);
  if (!known_thread(s, thread)) return KERN_INVALID_ARGUMENT;
  thread_time_constraint_policy value{0, 0, 0, 1};
  auto it = s.policies.find(thread);
  const bool isDefault = *getDefault != 0 || it == s.policies.end();
  if (!isDefault) value = it->second;
  std::memcpy(policy, &value, sizeof value);
  *count = THREAD_TIME_CONSTRAINT_POLICY_COUNT;
  *getDefault = isDefault;
  return KERN_SUCCESS;
}

}  // extern "C"
