// Ends the program when the host that started it goes away: the program is then handed to another
// parent, and the parent process id changes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace voxlet {

inline constexpr std::chrono::seconds kWatchdogInterval{1};

struct WatchdogHooks {
  std::function<pid_t()> parentProcessId;
  std::function<void(std::chrono::seconds)> sleep;
  std::function<void()> parentGone;  // must not return to the loop; the real one leaves the process
};

// Runs on the calling thread: sleeps, compares, and calls parentGone once the id has changed.
void watchParent(pid_t rememberedParent, const WatchdogHooks& hooks);

// Starts the watchdog for the current parent on a detached thread that leaves with status 0.
void startParentWatchdog();

}  // namespace voxlet
