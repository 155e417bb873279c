// Mach: the timebase of absolute time, thread ports with user-reference counting, and the thread
// scheduling policies. Policies are recorded per thread in the world, not applied: Linux real-time
// scheduling needs privileges, and deadline scheduling makes fork fail in the same process.
#pragma once

#include <cstdint>
#include <optional>

#include "macsim/export.h"

using kern_return_t = int;
using natural_t = unsigned int;
using integer_t = int;
using boolean_t = int;
using mach_port_t = natural_t;
using mach_port_name_t = natural_t;
using ipc_space_t = mach_port_t;
using thread_act_t = mach_port_t;
using mach_msg_type_number_t = natural_t;
using thread_policy_flavor_t = natural_t;
using thread_policy_t = integer_t*;

inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
inline constexpr kern_return_t KERN_FAILURE = 5;
inline constexpr kern_return_t KERN_INVALID_NAME = 15;
inline constexpr kern_return_t KERN_INVALID_RIGHT = 17;
inline constexpr mach_port_t MACH_PORT_NULL = 0;

struct mach_timebase_info {
  uint32_t numer;
  uint32_t denom;
};
using mach_timebase_info_t = mach_timebase_info*;
using mach_timebase_info_data_t = mach_timebase_info;

inline constexpr thread_policy_flavor_t THREAD_STANDARD_POLICY = 1;
inline constexpr thread_policy_flavor_t THREAD_TIME_CONSTRAINT_POLICY = 2;

struct thread_time_constraint_policy {
  uint32_t period;
  uint32_t computation;
  uint32_t constraint;
  boolean_t preemptible;
};
using thread_time_constraint_policy_data_t = thread_time_constraint_policy;
inline constexpr mach_msg_type_number_t THREAD_TIME_CONSTRAINT_POLICY_COUNT =
    sizeof(thread_time_constraint_policy) / sizeof(integer_t);

extern "C" {
// Ticks of mach_absolute_time to nanoseconds: ticks * numer / denom.
MACSIM_API kern_return_t mach_timebase_info(mach_timebase_info_t info);
MACSIM_API mach_port_t mach_task_self();
// The calling thread's port, with one more user reference that the caller gives back with
// mach_port_deallocate.
MACSIM_API mach_port_t mach_thread_self();
MACSIM_API kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name);
MACSIM_API kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                           mach_msg_type_number_t count);
MACSIM_API kern_return_t thread_policy_get(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy,
                                           mach_msg_type_number_t* count, boolean_t* getDefault);
}

namespace macsim {

// The world's side, for tests, the demo and the host controls. World::reset brings the timebase back
// to 1/1 and forgets recorded policies; port references belong to running code and stay.
MACSIM_API void set_mach_timebase(uint32_t numer, uint32_t denom);
MACSIM_API mach_timebase_info_data_t current_mach_timebase();
// The calling thread's port, without taking a reference.
MACSIM_API mach_port_t current_thread_port();
// The time-constraint policy last set on a thread, if any.
MACSIM_API std::optional<thread_time_constraint_policy> recorded_time_constraint_policy(mach_port_t thread);
// User references taken with mach_thread_self and not yet given back: of one thread, of all.
MACSIM_API uint32_t thread_port_references(mach_port_t thread);
MACSIM_API uint64_t outstanding_thread_port_references();

}  // namespace macsim
