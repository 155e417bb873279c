// Run loops: one per thread, created on first use, with the platform's modes, sources and timers.
// Sources and timers fire only while their thread runs its loop in a matching mode: a mode they were
// added to, or any common mode (default and event tracking) for those added to kCFRunLoopCommonModes.
// The main run loop belongs to the thread that called macsim::set_main_thread(); running it in a
// common mode also runs the main queue's blocks, as on the platform.
//
// A thread whose loop is pumped by someone else (the host addon on a JavaScript thread) installs a
// wake hook: it is called, from any thread, whenever work is posted to that loop (a source signalled,
// a source or timer added, CFRunLoopWakeUp, a block queued on the main queue for the main loop).
#pragma once

#include <functional>
#include <optional>

#include "macsim/corefoundation.h"
#include "macsim/export.h"

MACSIM_CF_TYPE(__CFRunLoop);
MACSIM_CF_TYPE(__CFRunLoopSource);
MACSIM_CF_TYPE(__CFRunLoopTimer);
using CFRunLoopRef = __CFRunLoop*;
using CFRunLoopSourceRef = __CFRunLoopSource*;
using CFRunLoopTimerRef = __CFRunLoopTimer*;
using CFRunLoopMode = CFStringRef;

MACSIM_API extern const CFRunLoopMode kCFRunLoopDefaultMode;
MACSIM_API extern const CFRunLoopMode kCFRunLoopCommonModes;

enum CFRunLoopRunResult : int32_t {
  kCFRunLoopRunFinished = 1,  // the mode has no sources or timers (or the mode cannot be run)
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4,
};

// ---- sources (version 0: performed on the loop's thread after CFRunLoopSourceSignal) ----
struct CFRunLoopSourceContext {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
  Boolean (*equal)(const void* info1, const void* info2);
  CFHashCode (*hash)(const void* info);
  void (*schedule)(void* info, CFRunLoopRef loop, CFRunLoopMode mode);
  void (*cancel)(void* info, CFRunLoopRef loop, CFRunLoopMode mode);
  void (*perform)(void* info);
};

MACSIM_API CFTypeID CFRunLoopSourceGetTypeID();
MACSIM_API CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context);
// Marks the source ready and wakes the loops that hold it (a separate CFRunLoopWakeUp is harmless).
MACSIM_API void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
// Removes the source from every loop and mode; it never fires again.
MACSIM_API void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
MACSIM_API Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);

// ---- timers ----
struct CFRunLoopTimerContext {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
};
using CFRunLoopTimerCallBack = void (*)(CFRunLoopTimerRef timer, void* info);

MACSIM_API CFTypeID CFRunLoopTimerGetTypeID();
// First firing at `fireDate`, then every `interval` seconds; an interval of 0 fires once and then
// invalidates the timer. Firings missed while the loop did not run are coalesced into one.
MACSIM_API CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                  CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                                  CFRunLoopTimerContext* context);
MACSIM_API CFRunLoopTimerRef CFRunLoopTimerCreateWithHandler(CFAllocatorRef, CFAbsoluteTime fireDate,
                                                             CFTimeInterval interval, CFOptionFlags flags,
                                                             CFIndex order,
                                                             std::function<void(CFRunLoopTimerRef)> handler);
// Thread-safe: the timer leaves its loop and never fires again; a firing in progress finishes.
MACSIM_API void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
MACSIM_API Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
MACSIM_API CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
MACSIM_API void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
MACSIM_API CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);

// ---- loops ----
MACSIM_API CFTypeID CFRunLoopGetTypeID();
MACSIM_API CFRunLoopRef CFRunLoopGetCurrent();
MACSIM_API CFRunLoopRef CFRunLoopGetMain();

MACSIM_API void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);
MACSIM_API void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);
MACSIM_API Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);
// A timer belongs to one loop (in any number of modes); adding it to a second loop is refused.
MACSIM_API void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
MACSIM_API void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
MACSIM_API Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);

// Runs the calling thread's loop in `mode` for up to `seconds` (0: one pass over what is ready).
// kCFRunLoopCommonModes is not a mode that can be run: it returns kCFRunLoopRunFinished.
MACSIM_API CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                                 Boolean returnAfterSourceHandled);
MACSIM_API void CFRunLoopRun();  // default mode until stopped or empty
MACSIM_API void CFRunLoopStop(CFRunLoopRef loop);
MACSIM_API void CFRunLoopWakeUp(CFRunLoopRef loop);
// The mode the loop is running in (+1), or NULL when it is not running.
MACSIM_API CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef loop);

namespace macsim {

// The second common mode, as the event-tracking mode of AppKit.
MACSIM_API extern const CFRunLoopMode kEventTrackingRunLoopMode;

// Marks the calling thread as the main thread. Only the first call counts; returns whether the
// calling thread is now the main thread.
MACSIM_API bool set_main_thread();
MACSIM_API bool is_main_thread();
// Whether some thread has been marked as the main thread.
MACSIM_API bool main_thread_marked();

class MACSIM_API RunLoop {
 public:
  // Runs the calling thread's loop in `mode` until nothing is ready: due timers, signalled sources
  // and, for the main loop in a common mode, the main queue. Does not wait for future timers.
  // Returns the number of callouts and blocks run.
  static int runUntilIdle(CFRunLoopMode mode = kCFRunLoopDefaultMode);

  // Installs (or with an empty function removes) the loop's wake hook. When this returns, no call
  // of the previous hook is in progress, so its target may be destroyed.
  static void setWakeHook(CFRunLoopRef loop, std::function<void()> hook);

  // Seconds until the earliest timer of `mode` is due (0 when one is due now), none without timers:
  // what a pump needs to arm its own timer.
  static std::optional<double> secondsUntilNextTimer(CFRunLoopRef loop, CFRunLoopMode mode);
};

}  // namespace macsim
