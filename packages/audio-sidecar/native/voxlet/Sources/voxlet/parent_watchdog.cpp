#include "parent_watchdog.h"

#include <unistd.h>

#include <thread>

#include "process_values.h"

namespace voxlet {

void watchParent(pid_t rememberedParent, const WatchdogHooks& hooks) {
  for (;;) {
    hooks.sleep(kWatchdogInterval);
    if (hooks.parentProcessId() != rememberedParent) {
      hooks.parentGone();
      return;
    }
  }
}

void startParentWatchdog() {
  pid_t parent = getppid();
  std::thread([parent] {
    watchParent(parent, WatchdogHooks{
                            .parentProcessId = [] { return getppid(); },
                            .sleep = [](std::chrono::seconds interval) { std::this_thread::sleep_for(interval); },
                            .parentGone = [] { leaveProcess(kExitNormal); },
                        });
  }).detach();
}

}  // namespace voxlet
