// startAppSwitchingPrevention / stopAppSwitchingPrevention: one session event tap per process.
#include "app_switch_blocking.h"

#include <atomic>
#include <mutex>

#include "framepump_state.h"
#include "framework_guard.h"
#include "macsim/accessibility.h"

namespace {

constexpr int64_t kKeyCodeTab = 48;
constexpr int64_t kKeyCodeGrave = 50;
constexpr CGEventMask kKeyDownMask = CGEventMaskBit(kCGEventKeyDown);

CFMachPortRef eventTap = nullptr;
CFRunLoopSourceRef runLoopSource = nullptr;
std::atomic<bool> eventTapActive{false};
// Every environment of the process (the main thread's and each Worker's) shares the one tap, so
// starts and stops are serialised: two at once would otherwise install a second tap that no stop
// would ever remove.
auto& eventTapMutex = *new std::mutex;  // never destroyed: a Worker may stop the tap during exit

}  // namespace

CGEventRef eventTapCallback(CGEventTapProxy, CGEventType type, CGEventRef event, void*) {
  if (type != kCGEventKeyDown) return event;
  const int64_t keyCode = CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode) & 0xFFFF;
  const CGEventFlags flags = CGEventGetFlags(event);
  // The lines name the blocked shortcut only; the keys a user types otherwise are never logged.
  if (keyCode == kKeyCodeTab && (flags & kCGEventFlagMaskCommand)) {
    CG_DEBUG_FPRINTF(stderr, "Event tap blocked Cmd+Tab");
    return nullptr;
  }
  if (keyCode == kKeyCodeTab && (flags & kCGEventFlagMaskAlternate)) {
    CG_DEBUG_FPRINTF(stderr, "Event tap blocked Alt+Tab");
    return nullptr;
  }
  if (keyCode == kKeyCodeGrave && (flags & kCGEventFlagMaskCommand)) {
    CG_DEBUG_FPRINTF(stderr, "Event tap blocked Cmd+`");
    return nullptr;
  }
  return event;
}

namespace {

// A start that failed half-way leaves nothing installed; the tap is live from its creation, so it is
// disabled before it is let go.
bool AbandonTap() {
  if (eventTap) {
    CGEventTapEnable(eventTap, false);
    CFRelease(eventTap);
    eventTap = nullptr;
  }
  return false;
}

bool StartTap() {
  if (!AXIsProcessTrustedWithOptions(nullptr)) {
    CG_DEBUG_FPRINTF(stderr, "Accessibility permissions not granted for event tap");
    return false;
  }
  eventTap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, kKeyDownMask,
                              eventTapCallback, nullptr);
  if (!eventTap) {
    CG_DEBUG_FPRINTF(stderr, "Failed to create event tap");
    return false;
  }
  runLoopSource = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, eventTap, 0);
  if (!runLoopSource) {
    CG_DEBUG_FPRINTF(stderr, "Failed to create run loop source");
    return AbandonTap();
  }
  CFRunLoopAddSource(CFRunLoopGetCurrent(), runLoopSource, kCFRunLoopCommonModes);
  CGEventTapEnable(eventTap, true);
  eventTapActive = true;
  CG_DEBUG_FPRINTF(stderr, "Event tap started successfully");
  return true;
}
}  // namespace

Napi::Value StartAppSwitchingPrevention(const Napi::CallbackInfo& info) {
  std::lock_guard lock(eventTapMutex);
  if (eventTapActive) {
    CG_DEBUG_FPRINTF(stderr, "Event tap already active");
    return Napi::Boolean::New(info.Env(), true);
  }
  return Napi::Boolean::New(info.Env(), guard_framework_call("startAppSwitchingPrevention", AbandonTap, StartTap));
}

Napi::Value StopAppSwitchingPrevention(const Napi::CallbackInfo& info) {
  std::lock_guard lock(eventTapMutex);
  if (eventTapActive) {
    if (eventTap) {
      CGEventTapEnable(eventTap, false);
      CFRelease(eventTap);
      eventTap = nullptr;
    }
    if (runLoopSource) {
      CFRunLoopRemoveSource(CFRunLoopGetCurrent(), runLoopSource, kCFRunLoopCommonModes);
      CFRelease(runLoopSource);
      runLoopSource = nullptr;
    }
    eventTapActive = false;
    CG_DEBUG_FPRINTF(stderr, "Event tap stopped");
  } else {
    CG_DEBUG_FPRINTF(stderr, "Event tap not active");
  }
  return info.Env().Undefined();
}
