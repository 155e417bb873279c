#include "app_switch_tap.h"

#include <atomic>
#include <mutex>
#include <thread>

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
// The run loop that feeds the tap (retained) and the thread it belongs to.
CFRunLoopRef tapRunLoop = nullptr;
std::thread::id tapThread;
// Every environment of the process (the main thread's and each Worker's) shares the one tap, so
// starts and stops are serialised: two at once would otherwise install a second tap that no stop
// would ever remove.
auto& eventTapMutex = *new std::mutex;  // never destroyed: a Worker may stop the tap during exit

// A start that failed half-way (a tap or source that cannot be made, or a framework exception at
// any step) leaves nothing installed; the tap is live from its creation, so it is disabled before
// it is let go.
bool AbandonTap() {
  if (eventTap) {
    CGEventTapEnable(eventTap, false);
    CFRelease(eventTap);
    eventTap = nullptr;
  }
  if (runLoopSource) {
    if (tapRunLoop) CFRunLoopRemoveSource(tapRunLoop, runLoopSource, kCFRunLoopCommonModes);
    CFRelease(runLoopSource);
    runLoopSource = nullptr;
  }
  if (tapRunLoop) CFRelease(std::exchange(tapRunLoop, nullptr));
  tapThread = {};
  eventTapActive = false;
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
  tapRunLoop = CFRunLoopGetCurrent();
  CFRetain(tapRunLoop);
  tapThread = std::this_thread::get_id();
  CFRunLoopAddSource(tapRunLoop, runLoopSource, kCFRunLoopCommonModes);
  CGEventTapEnable(eventTap, true);
  eventTapActive = true;
  CG_DEBUG_FPRINTF(stderr, "Event tap started successfully");
  return true;
}

// With eventTapMutex held.
void StopTap() {
  if (!eventTapActive) {
    CG_DEBUG_FPRINTF(stderr, "Event tap not active");
    return;
  }
  if (eventTap) {
    CGEventTapEnable(eventTap, false);
    CFRelease(eventTap);
    eventTap = nullptr;
  }
  if (runLoopSource) {
    CFRunLoopRemoveSource(tapRunLoop, runLoopSource, kCFRunLoopCommonModes);
    CFRelease(runLoopSource);
    runLoopSource = nullptr;
  }
  if (tapRunLoop) CFRelease(std::exchange(tapRunLoop, nullptr));
  tapThread = {};
  eventTapActive = false;
  CG_DEBUG_FPRINTF(stderr, "Event tap stopped");
}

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

bool StartAppSwitchTap() {
  std::lock_guard lock(eventTapMutex);
  if (eventTapActive) {
    CG_DEBUG_FPRINTF(stderr, "Event tap already active");
    return true;
  }
  return guard_framework_call("startAppSwitchingPrevention", AbandonTap, StartTap);
}

void StopAppSwitchTap() {
  std::lock_guard lock(eventTapMutex);
  StopTap();
}

void StopAppSwitchTapStartedOnThisThread() {
  std::lock_guard lock(eventTapMutex);
  if (eventTapActive && tapThread == std::this_thread::get_id()) StopTap();
}
