#include "macsim/faults.h"
#include "macsim/world.h"
#include "mach_state.h"

namespace macsim::mach {

MachState& state() {
  static auto* s = new MachState;  // leaked: threads may ask during process exit
  return *s;
}

namespace {
const bool g_reset_registered = world().addResetHook("mach", [] {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.timebase = {1, 1};
  s.policies.clear();
});
}  // namespace

}  // namespace macsim::mach

void macsim::set_mach_timebase(uint32_t numer, uint32_t denom) {
  auto& s = mach::state();
  std::lock_guard lock(s.mutex);
  s.timebase = {numer, denom};
}

mach_timebase_info_data_t macsim::current_mach_timebase() {
  auto& s = mach::state();
  std::lock_guard lock(s.mutex);
  return s.timebase;
}

extern "C" kern_return_t mach_timebase_info(mach_timebase_info_t info) {
  auto fault = macsim::fault_point("mach_timebase_info");
  if (fault.is_status()) return fault.status();
  if (fault.is_null()) return KERN_FAILURE;
  if (info == nullptr) return KERN_INVALID_ARGUMENT;
  *info = macsim::current_mach_timebase();
  return KERN_SUCCESS;
}
