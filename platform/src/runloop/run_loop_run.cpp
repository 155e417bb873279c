// Running a loop: one pass fires due timers, drains the main queue (main loop, common modes) and
// performs signalled sources; a run repeats passes and sleeps in between until woken or due.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "macsim/dispatch.h"
#include "macsim/fatal.h"
#include "run_loop_objects.h"

namespace macsim::runloop_detail {
namespace {

// runUntilIdle gives up after this many busy passes, so a source that re-signals itself forever
// cannot hang a test.
constexpr int kMaxIdlePasses = 10000;

struct PassResult {
  int timers = 0;
  int blocks = 0;
  int sources = 0;
  int total() const { return timers + blocks + sources; }
};

// Calls `visit` for each item list that applies to `mode` (locked).
template <class Visit>
void for_mode(LoopImpl* loop, const std::string& mode, Visit visit) {
  if (auto it = loop->modes.find(mode); it != loop->modes.end()) visit(it->second);
  if (is_common_mode(mode))
    if (auto it = loop->modes.find(kCommonModesName); it != loop->modes.end()) visit(it->second);
}

bool mode_is_empty(LoopImpl* loop, const std::string& mode) {
  bool empty = true;
  for_mode(loop, mode, [&](const ModeItems& items) { empty = empty && items.sources.empty() && items.timers.empty(); });
  return empty;
}

// Earliest fire date among the mode's valid timers (locked).
std::optional<CFAbsoluteTime> next_timer(LoopImpl* loop, const std::string& mode) {
  std::optional<CFAbsoluteTime> earliest;
  for_mode(loop, mode, [&](const ModeItems& items) {
    for (const TimerImpl* timer : items.timers)
      if (timer->valid && (!earliest || timer->next_fire < *earliest)) earliest = timer->next_fire;
  });
  return earliest;
}

void fire_timers(LoopImpl* loop, const std::string& mode, PassResult& result) {
  struct Due {
    TimerImpl* timer;
    std::function<void(CFRunLoopTimerRef)> handler;
  };
  std::vector<Due> due;
  {
    std::lock_guard lock(membership_mutex());
    const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    for_mode(loop, mode, [&](const ModeItems& items) {
      for (TimerImpl* timer : items.timers) {
        if (!timer->valid || timer->next_fire > now) continue;
        if (std::any_of(due.begin(), due.end(), [&](const Due& d) { return d.timer == timer; })) continue;
        if (timer->interval > 0) {
          // Missed firings are coalesced: the next date is the first one still ahead.
          const double behind = std::floor((now - timer->next_fire) / timer->interval) + 1;
          timer->next_fire += behind * timer->interval;
        }
        CFRetain(timer);
        due.push_back({timer, timer->handler});
      }
    });
  }
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.timer->order < b.timer->order; });
  for (auto& [timer, handler] : due) {
    bool still_valid;
    {
      std::lock_guard lock(membership_mutex());
      still_valid = timer->valid;  // an earlier callout may have invalidated it
    }
    if (still_valid) {
      if (handler) {
        handler(timer);
      } else if (timer->callout) {
        timer->callout(timer, timer->context.info);
      }
      ++result.timers;
      if (timer->interval <= 0) CFRunLoopTimerInvalidate(timer);
    }
    CFRelease(timer);
  }
}

void perform_sources(LoopImpl* loop, const std::string& mode, bool only_one, PassResult& result) {
  std::vector<SourceImpl*> ready;
  {
    std::lock_guard lock(membership_mutex());
    for_mode(loop, mode, [&](const ModeItems& items) {
      for (SourceImpl* source : items.sources)
        if (source->valid && source->signalled && std::find(ready.begin(), ready.end(), source) == ready.end())
          ready.push_back(source);
    });
    std::sort(ready.begin(), ready.end(), [](auto* a, auto* b) { return a->order < b->order; });
    if (only_one && ready.size() > 1) ready.resize(1);
    for (SourceImpl* source : ready) {
      source->signalled = false;
      CFRetain(source);
    }
  }
  for (SourceImpl* source : ready) {
    source->context.perform(source->context.info);
    ++result.sources;
    CFRelease(source);
  }
}

PassResult run_pass(LoopImpl* loop, const std::string& mode, bool only_one_source) {
  PassResult result;
  fire_timers(loop, mode, result);
  if (loop->is_main && is_common_mode(mode)) result.blocks = MainQueue::drain();
  perform_sources(loop, mode, only_one_source, result);
  return result;
}

// Marks the loop as running in `mode` for CFRunLoopCopyCurrentMode.
class RunningMode {
 public:
  RunningMode(LoopImpl* loop, const std::string& mode) : loop_(loop) {
    std::lock_guard lock(membership_mutex());
    loop_->running_modes.push_back(mode);
  }
  ~RunningMode() {
    std::lock_guard lock(membership_mutex());
    loop_->running_modes.pop_back();
  }

 private:
  LoopImpl* loop_;
};

}  // namespace
}  // namespace macsim::runloop_detail

using namespace macsim::runloop_detail;

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  LoopImpl* loop = current_loop();
  const std::string name = mode_name(mode);
  if (name == kCommonModesName) return kCFRunLoopRunFinished;
  const bool serves_main_queue = loop->is_main && is_common_mode(name);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9)));
  RunningMode running(loop, name);
  for (;;) {
    uint64_t wakes_before;
    {
      std::lock_guard lock(membership_mutex());
      if (!serves_main_queue && mode_is_empty(loop, name)) return kCFRunLoopRunFinished;
      wakes_before = loop->wakes;
    }
    const PassResult pass = run_pass(loop, name, returnAfterSourceHandled);
    if (returnAfterSourceHandled && pass.sources > 0) return kCFRunLoopRunHandledSource;
    std::unique_lock lock(membership_mutex());
    if (loop->stop_requested) {
      loop->stop_requested = false;
      return kCFRunLoopRunStopped;
    }
    if (std::chrono::steady_clock::now() >= deadline) return kCFRunLoopRunTimedOut;
    if (pass.total() > 0) continue;
    auto wake_at = deadline;
    if (auto next = next_timer(loop, name)) {
      const double wait = std::max(0.0, *next - CFAbsoluteTimeGetCurrent());
      wake_at = std::min(wake_at, std::chrono::steady_clock::now() +
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(wait)));
    }
    loop->changed.wait_until(lock, wake_at, [&] { return loop->wakes != wakes_before || loop->stop_requested; });
  }
}

void CFRunLoopRun() {
  while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false) == kCFRunLoopRunTimedOut) {
  }
}

void CFRunLoopStop(CFRunLoopRef loop) {
  auto* l = static_cast<LoopImpl*>(loop);
  std::lock_guard lock(membership_mutex());
  if (l->running_modes.empty()) return;  // stopping a loop that does not run has no effect
  l->stop_requested = true;
  l->wakeLocked();
}

void CFRunLoopWakeUp(CFRunLoopRef loop) {
  std::lock_guard lock(membership_mutex());
  static_cast<LoopImpl*>(loop)->wakeLocked();
}

CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef loop) {
  std::string mode;
  {
    std::lock_guard lock(membership_mutex());
    const auto& modes = static_cast<LoopImpl*>(loop)->running_modes;
    if (modes.empty()) return nullptr;
    mode = modes.back();
  }
  return CFStringCreateWithCString(kCFAllocatorDefault, mode.c_str(), kCFStringEncodingUTF8);
}

namespace macsim {

int RunLoop::runUntilIdle(CFRunLoopMode mode) {
  LoopImpl* loop = current_loop();
  const std::string name = mode_name(mode);
  if (name == kCommonModesName) return 0;
  RunningMode running(loop, name);
  int total = 0;
  for (int pass = 0; pass < kMaxIdlePasses; ++pass) {
    const int done = run_pass(loop, name, false).total();
    if (done == 0) break;
    total += done;
  }
  return total;
}

std::optional<double> RunLoop::secondsUntilNextTimer(CFRunLoopRef loop, CFRunLoopMode mode) {
  const std::string name = mode_name(mode);
  std::lock_guard lock(membership_mutex());
  auto next = next_timer(static_cast<LoopImpl*>(loop), name);
  if (!next) return std::nullopt;
  return std::max(0.0, *next - CFAbsoluteTimeGetCurrent());
}

}  // namespace macsim
