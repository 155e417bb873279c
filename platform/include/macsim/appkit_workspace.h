// AppKit's workspace and running applications, over the applications area of the simulated world.
//
//   auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
//   if (app) app->activateWithOptions(NSApplicationActivateIgnoringOtherApps);
//
// nil is nullptr: every answer that the platform may give as nil is checked by the caller.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macsim/corefoundation_url.h"
#include "macsim/export.h"

class NSScreen;

using NSApplicationActivationOptions = uint64_t;
inline constexpr NSApplicationActivationOptions NSApplicationActivateAllWindows = 1 << 0;
inline constexpr NSApplicationActivationOptions NSApplicationActivateIgnoringOtherApps = 1 << 1;

namespace macsim {

// One application of the simulated desktop.
struct RunningApplicationSpec {
  pid_t pid = 0;
  std::optional<std::string> localizedName;     // nil when absent
  std::optional<std::string> bundleIdentifier;  // nil when absent
  // What activateWithOptions: answers, per option value; options not listed answer YES.
  std::map<NSApplicationActivationOptions, bool> activateAnswers;
};

// An activateWithOptions: call as the application received it.
struct ActivationRecord {
  pid_t pid;
  NSApplicationActivationOptions options;
  bool answer;
};

// The running applications, in launch order, and which one is frontmost. A successful activation
// makes the application frontmost. Thread-safe.
class MACSIM_API Applications {
 public:
  // Adds (or replaces, keeping its place) the application with details.pid.
  void add(const RunningApplicationSpec& details);
  // Quits it; it stops being frontmost.
  void remove(pid_t pid);
  // 0 for no frontmost application.
  void setFrontmost(pid_t pid);
  pid_t frontmost() const;

  std::vector<RunningApplicationSpec> list() const;
  std::optional<RunningApplicationSpec> find(pid_t pid) const;

  // Applies the scripted answer, records the call and returns the answer; NO for an application
  // that is no longer running.
  bool activate(pid_t pid, NSApplicationActivationOptions options);
  std::vector<ActivationRecord> activations() const;

  void reset();

  struct State;

 private:
  friend MACSIM_API Applications& applications();
  Applications();
  State* state_;
};

MACSIM_API Applications& applications();

}  // namespace macsim

// A running application as the workspace reported it. Name and bundle id are those of the moment it
// was looked up; activation reaches the live application by its process id.
class MACSIM_API NSRunningApplication {
 public:
  explicit NSRunningApplication(macsim::RunningApplicationSpec details);

  static std::shared_ptr<NSRunningApplication> runningApplicationWithProcessIdentifier(pid_t pid);

  pid_t processIdentifier() const { return spec_.pid; }
  const std::optional<std::string>& localizedName() const { return spec_.localizedName; }
  const std::optional<std::string>& bundleIdentifier() const { return spec_.bundleIdentifier; }
  bool isTerminated() const;
  bool isActive() const;
  bool activateWithOptions(NSApplicationActivationOptions options) const;

 private:
  macsim::RunningApplicationSpec spec_;
};

class MACSIM_API NSWorkspace {
 public:
  static NSWorkspace* sharedWorkspace();

  std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const;
  std::shared_ptr<NSRunningApplication> frontmostApplication() const;  // nullptr when none

  // The desktop picture of a screen and how it is shown (appkit_screen.h): a file URL (+1) or
  // NULL, and the options dictionary (+1) or NULL. Fault points "NSWorkspace.desktopImageURLForScreen"
  // and "NSWorkspace.desktopImageOptionsForScreen".
  CFURLRef desktopImageURLForScreen(const NSScreen& screen) const;
  CFDictionaryRef desktopImageOptionsForScreen(const NSScreen& screen) const;

 private:
  NSWorkspace() = default;
};
