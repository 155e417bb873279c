// Layouts of run loops, sources and timers. Every membership link between them, and every field
// that changes after creation, is guarded by one process-wide mutex (membership_mutex): loops only
// change membership briefly, and one lock keeps a source signalled on one thread from racing a loop
// that dies on another.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "macsim/runloop.h"

namespace macsim::runloop_detail {

std::mutex& membership_mutex();

struct SourceImpl;
struct TimerImpl;

// What one mode of a loop holds; each entry owns one reference.
struct ModeItems {
  std::vector<SourceImpl*> sources;
  std::vector<TimerImpl*> timers;
};

struct LoopImpl final : __CFRunLoop {
  LoopImpl();                         // a thread's loop
  explicit LoopImpl(Immortal);        // the main loop
  ~LoopImpl() override;

  // With membership_mutex held: counts a wake, rouses a waiting run and calls the pump's hook.
  void wakeLocked();

  const bool is_main;
  std::condition_variable changed;
  uint64_t wakes = 0;
  bool stop_requested = false;
  std::vector<std::string> running_modes;  // innermost last
  std::map<std::string, ModeItems> modes;  // the common-modes name holds the common items
  std::function<void()> wake_hook;
};

struct SourceImpl final : __CFRunLoopSource {
  SourceImpl(CFIndex order, const CFRunLoopSourceContext& context);
  ~SourceImpl() override;

  const CFIndex order;
  const CFRunLoopSourceContext context;
  bool signalled = false;
  bool valid = true;
  std::vector<LoopImpl*> loops;  // loops that hold it in some mode
};

struct TimerImpl final : __CFRunLoopTimer {
  TimerImpl(CFAbsoluteTime fire_date, CFTimeInterval interval, CFIndex order);
  ~TimerImpl() override;

  const CFIndex order;
  CFAbsoluteTime next_fire;
  const CFTimeInterval interval;
  bool valid = true;
  LoopImpl* loop = nullptr;  // the one loop it belongs to
  CFRunLoopTimerCallBack callout = nullptr;
  CFRunLoopTimerContext context{};
  std::function<void(CFRunLoopTimerRef)> handler;
};

// Run-loop mode names as the loops store them.
std::string mode_name(CFRunLoopMode mode);
bool is_common_mode(const std::string& mode);  // default or event tracking
extern const std::string kCommonModesName;

// The main thread's loop (immortal) and the calling thread's loop.
LoopImpl* main_loop();
LoopImpl* current_loop();

// With membership_mutex held: removes every entry of `source` / `timer` from `loop`, appending the
// references to drop (after unlocking) to `released`.
void detach_locked(LoopImpl* loop, SourceImpl* source, std::vector<CFTypeRef>& released);
void detach_locked(LoopImpl* loop, TimerImpl* timer, std::vector<CFTypeRef>& released);

}  // namespace macsim::runloop_detail
