// hasScreenRecordingPermission, requestScreenRecordingAccess, focusWindow, captureTargetExists.
#include <string>

#include "framepump_state.h"
#include "framework_guard.h"
#include "macsim/appkit_workspace.h"
#include "macsim/autorelease.h"
#include "macsim/coregraphics.h"
#include "macsim/screencapturekit.h"
#include "window_utilities.h"

namespace {

constexpr uint32_t kMaxDisplays = 32;
constexpr NSApplicationActivationOptions kActivationAttempts[] = {
    NSApplicationActivateAllWindows | NSApplicationActivateIgnoringOtherApps, NSApplicationActivateAllWindows, 0};

bool read_int64(CFDictionaryRef entry, CFStringRef key, int64_t& out) {
  CFTypeRef value = CFDictionaryGetValue(entry, key);
  if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return false;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &out);
  return true;
}

bool window_exists(uint32_t id) {
  CFArrayRef list = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, id);
  if (!list) return true;
  bool found = false;
  for (CFIndex i = 0; i < CFArrayGetCount(list) && !found; ++i) {
    auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, i));
    int64_t number = 0;
    found = CFGetTypeID(entry) == CFDictionaryGetTypeID() && read_int64(entry, kCGWindowNumber, number) &&
            static_cast<uint32_t>(number) == id;
  }
  CFRelease(list);
  return found;
}

bool display_exists(uint32_t id) {
  if (id == 0) id = CGMainDisplayID();
  CGDirectDisplayID displays[kMaxDisplays];
  uint32_t count = 0;
  if (CGGetOnlineDisplayList(kMaxDisplays, displays, &count) != kCGErrorSuccess) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (displays[i] == id) return true;
  return false;
}

}  // namespace

Napi::Value HasScreenRecordingPermission(const Napi::CallbackInfo& info) {
  const bool granted = guard_framework_call("hasScreenRecordingPermission", [] { return false; },
                                            [] { return CGPreflightScreenCaptureAccess(); });
  return Napi::Boolean::New(info.Env(), granted);
}

Napi::Value RequestScreenRecordingAccess(const Napi::CallbackInfo& info) {
  // Only the request matters: it makes the system ask the user; the answer is not used.
  SCShareableContent::getShareableContentWithCompletionHandler([](auto, auto) {});
  return info.Env().Undefined();
}

Napi::Value FocusWindowById(Napi::Env env, int32_t windowId);

Napi::Value FocusWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    Napi::TypeError::New(env, "Expected window ID as number").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  const int32_t windowId = info[0].As<Napi::Number>().Int32Value();
  return guard_framework_call("focusWindow", [&] { return Napi::Value(Napi::Boolean::New(env, false)); },
                              [&] { return FocusWindowById(env, windowId); });
}

Napi::Value FocusWindowById(Napi::Env env, int32_t windowId) {
  macsim::AutoreleasePool pool;
  if (!CGPreflightScreenCaptureAccess()) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Screen recording permissions not granted, cannot get window owner");
    return env.Null();
  }
  CFArrayRef list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                               kCGNullWindowID);
  int64_t ownerPid = 0;
  bool found = false;
  if (list) {
    for (CFIndex i = 0; i < CFArrayGetCount(list) && !found; ++i) {
      auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, i));
      int64_t number = 0;
      if (CFGetTypeID(entry) != CFDictionaryGetTypeID() || !read_int64(entry, kCGWindowNumber, number)) continue;
      found = number == windowId && read_int64(entry, kCGWindowOwnerPID, ownerPid);
    }
    CFRelease(list);
  }
  if (!found) {
    CG_DEBUG_FPRINTF(stderr, "Window ID not found: %d", windowId);
    return Napi::Boolean::New(env, false);
  }
  const pid_t pid = static_cast<pid_t>(ownerPid);
  std::shared_ptr<NSRunningApplication> app;
  for (const auto& candidate : NSWorkspace::sharedWorkspace()->runningApplications()) {
    if (candidate && candidate->processIdentifier() == pid) {
      app = candidate;
      break;
    }
  }
  if (!app) {
    CG_DEBUG_FPRINTF(stderr, "Window ID %d found but no running app with PID %d", windowId, pid);
    return Napi::Boolean::New(env, false);
  }
  bool focused = false;
  for (NSApplicationActivationOptions options : kActivationAttempts)
    if ((focused = app->activateWithOptions(options))) break;
  const std::string name = app->localizedName().value_or("(null)");
  if (focused)
    CG_DEBUG_FPRINTF(stderr, "Successfully focused window ID: %d (PID: %d, App: %s)", windowId, pid, name.c_str());
  else
    CG_DEBUG_FPRINTF(stderr, "Failed to focus window ID: %d (PID: %d, App: %s)", windowId, pid, name.c_str());
  return Napi::Boolean::New(env, focused);
}

Napi::Value CaptureTargetExists(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsString() || !info[1].IsNumber()) return Napi::Boolean::New(env, true);
  const std::string kind = info[0].As<Napi::String>().Utf8Value();
  const uint32_t id = info[1].As<Napi::Number>().Uint32Value();
  const bool exists = guard_framework_call("captureTargetExists", [] { return true; }, [&] {
    macsim::AutoreleasePool pool;
    if (kind == "window") return window_exists(id);
    if (kind == "display") return display_exists(id);
    return true;
  });
  return Napi::Boolean::New(env, exists);
}
