// Thread ports: one name per thread, user references counted so the world can tell whether code
// gave back every reference that mach_thread_self handed it.
#include <atomic>

#include "macsim/faults.h"
#include "mach_state.h"

namespace {

constexpr mach_port_t kTaskPort = 0x203;
constexpr mach_port_t kFirstThreadPort = 0x1003;
constexpr mach_port_t kThreadPortStep = 0x100;

std::atomic<mach_port_t> g_next_thread_port{kFirstThreadPort};

mach_port_t this_thread_port() {
  thread_local const mach_port_t port = g_next_thread_port.fetch_add(kThreadPortStep);
  return port;
}

}  // namespace

mach_port_t macsim::current_thread_port() { return this_thread_port(); }

uint32_t macsim::thread_port_references(mach_port_t thread) {
  auto& s = mach::state();
  std::lock_guard lock(s.mutex);
  auto it = s.portReferences.find(thread);
  return it == s.portReferences.end() ? 0 : it->second;
}

uint64_t macsim::outstanding_thread_port_references() {
  auto& s = mach::state();
  std::lock_guard lock(s.mutex);
  uint64_t total = 0;
  for (const auto& [port, references] : s.portReferences) total += references;
  return total;
}

extern "C" {

mach_port_t mach_task_self() { return kTaskPort; }

mach_port_t mach_thread_self() {
  auto fault = macsim::fault_point("mach_thread_self");
  if (fault) return MACH_PORT_NULL;
  const mach_port_t port = this_thread_port();
  auto& s = macsim::mach::state();
  std::lock_guard lock(s.mutex);
  ++s.portReferences[port];
  return port;
}

kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name) {
  auto fault = macsim::fault_point("mach_port_deallocate");
  if (fault.is_status()) return fault.status();
  if (task != kTaskPort) return KERN_INVALID_ARGUMENT;
  if (name == MACH_PORT_NULL) return KERN_SUCCESS;  // nothing to give back, as on the platform
  auto& s = macsim::mach::state();
  std::lock_guard lock(s.mutex);
  auto it = s.portReferences.find(name);
  if (it == s.portReferences.end()) return KERN_INVALID_NAME;
  if (it->second == 0) return KERN_INVALID_RIGHT;
  if (--it->second == 0) s.portReferences.erase(it);
  return KERN_SUCCESS;
}

}  // extern "C"
