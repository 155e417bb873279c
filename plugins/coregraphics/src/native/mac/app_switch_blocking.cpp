// startAppSwitchingPrevention / stopAppSwitchingPrevention: one session event tap per process.
#include "app_switch_blocking.h"

#include <atomic>

#include "framepump_state.h"
#include "macsim/accessibility.h"

namespace {

constexpr int64_t kKeyCodeTab = 48;
constexpr int64_t kKeyCodeGrave = 50;
constexpr CGEventMask kKeyDownMask = CGEventMaskBit(kCGEventKeyDown);

CFMachPortRef eventTap = nullptr;
CFRunLoopSourceRef runLoopSource = nullptr;
std::atomic<bool> eventTapActive{false};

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

Napi::Value StartAppSwitchingPrevention(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (eventTapActive) {
    CG_DEBUG_FPRINTF(stderr, "Event tap already active");
    return Napi::Boolean::New(env, true);
  }
  if (!AXIsProcessTrustedWithOptions(nullptr)) {
    CG_DEBUG_FPRINTF(stderr, "Accessibility permissions not granted for event tap");
    return Napi::Boolean::New(env, false);
  }
  eventTap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, kKeyDownMask,
                              eventTapCallback, nullptr);
  if (!eventTap) {
    CG_DEBUG_FPRINTF(stderr, "Failed to create event tap");
    return Napi::Boolean::New(env, false);
  }
  runLoopSource = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, eventTap, 0);
  if (!runLoopSource) {
    CG_DEBUG_FPRINTF(stderr, "Failed to create run loop source");
    // Disabled first: the tap is live from its creation and must not keep filtering.
    CGEventTapEnable(eventTap, false);
    CFRelease(eventTap);
    eventTap = nullptr;
    return Napi::Boolean::New(env, false);
  }
  CFRunLoopAddSource(CFRunLoopGetCurrent(), runLoopSource, kCFRunLoopCommonModes);
  CGEventTapEnable(eventTap, true);
  eventTapActive = true;
  CG_DEBUG_FPRINTF(stderr, "Event tap started successfully");
  return Napi::Boolean::New(env, true);
}

Napi::Value StopAppSwitchingPrevention(const Napi::CallbackInfo& info) {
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
