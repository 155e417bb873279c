// State of the Mach stand-in, shared by its sources only.
#pragma once

#include <map>
#include <mutex>

#include "macsim/mach.h"

namespace macsim::mach {

struct MachState {
  std::mutex mutex;
  mach_timebase_info_data_t timebase{1, 1};
  std::map<mach_port_t, uint32_t> portReferences;  // thread port -> user references held
  std::map<mach_port_t, thread_time_constraint_policy> policies;
};

MachState& state();

}  // namespace macsim::mach
