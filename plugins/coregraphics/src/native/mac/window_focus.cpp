#include "window_focus.h"

#include <memory>
#include <string>

#include "framepump_state.h"
#include "framework_guard.h"
#include "macsim/appkit_workspace.h"
#include "macsim/autorelease.h"
#include "macsim/coregraphics.h"
#include "node_support/window_list_entry.h"

namespace {

constexpr NSApplicationActivationOptions kActivationAttempts[] = {
    NSApplicationActivateAllWindows | NSApplicationActivateIgnoringOtherApps, NSApplicationActivateAllWindows, 0};
// Minimised windows and windows on other spaces are not in this list.
constexpr CGWindowListOption kOnScreenWindows = kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;

// The owner of the first on-screen entry whose number is `windowId` and that names an owner.
std::optional<pid_t> owner_of(int32_t windowId) {
  auto list = node_support::CopyWindowList(kOnScreenWindows, kCGNullWindowID);
  if (!list) return std::nullopt;
  for (const auto& entry : *list)
    if (entry.number == windowId && entry.ownerPid) return static_cast<pid_t>(*entry.ownerPid);
  return std::nullopt;
}

std::shared_ptr<NSRunningApplication> running_application(pid_t pid) {
  for (const auto& candidate : NSWorkspace::sharedWorkspace()->runningApplications())
    if (candidate && candidate->processIdentifier() == pid) return candidate;
  return nullptr;
}

std::optional<bool> focus(int32_t windowId) {
  macsim::AutoreleasePool pool;
  if (!CGPreflightScreenCaptureAccess()) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Screen recording permissions not granted, cannot get window owner");
    return std::nullopt;
  }
  const std::optional<pid_t> pid = owner_of(windowId);
  if (!pid) {
    CG_DEBUG_FPRINTF(stderr, "Window ID not found: %d", windowId);
    return false;
  }
  std::shared_ptr<NSRunningApplication> app = running_application(*pid);
  if (!app) {
    CG_DEBUG_FPRINTF(stderr, "Window ID %d found but no running app with PID %d", windowId, *pid);
    return false;
  }
  bool focused = false;
  for (NSApplicationActivationOptions options : kActivationAttempts)
    if ((focused = app->activateWithOptions(options))) break;
  const std::string name = app->localizedName().value_or("(null)");
  if (focused)
    CG_DEBUG_FPRINTF(stderr, "Successfully focused window ID: %d (PID: %d, App: %s)", windowId, *pid, name.c_str());
  else
    CG_DEBUG_FPRINTF(stderr, "Failed to focus window ID: %d (PID: %d, App: %s)", windowId, *pid, name.c_str());
  return focused;
}

}  // namespace

std::optional<bool> FocusApplicationOfWindow(int32_t windowId) {
  return guard_framework_call("focusWindow", [] { return std::optional<bool>(false); }, [&] { return focus(windowId); });
}
