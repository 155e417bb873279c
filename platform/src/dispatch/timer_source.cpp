#include <algorithm>
#include <mutex>
#include <vector>

#include "dispatch_object.h"
#include "macsim/fatal.h"
#include "macsim/faults.h"
#include "scheduler.h"

struct dispatch_source_type_s {};
const dispatch_source_type_s dispatch_source_type_timer{};

namespace {

// A zero (or tiny) interval would make the timer spin its queue; one millisecond is the floor.
constexpr uint64_t kMinimumIntervalNs = NSEC_PER_MSEC;

using macsim::dispatch_detail::now_ns;
using macsim::dispatch_detail::scheduler;

}  // namespace

// At most one firing is queued at a time; firings that fall due meanwhile are merged into it. The
// scheduler's pending callback, a queued firing and a queued cancel handler each hold a reference,
// so an active timer lives on after its owner's release, as on the platform.
struct dispatch_source_s final : dispatch_object_s {
  explicit dispatch_source_s(dispatch_queue_t queue) : dispatch_object_s(false), queue(queue) {
    dispatch_retain(queue);
  }
  ~dispatch_source_s() override { dispatch_release(queue); }

  void setTimer(dispatch_time_t start, uint64_t interval_ns) {
    std::unique_lock lock(mutex);
    timer_set = true;
    next_fire = start == DISPATCH_TIME_NOW ? now_ns() : start;
    interval = interval_ns == DISPATCH_TIME_FOREVER ? DISPATCH_TIME_FOREVER : std::max(interval_ns, kMinimumIntervalNs);
    rearm(lock);
  }

  void suspend() {
    std::unique_lock lock(mutex);
    if (++suspend_count == 1) disarm(lock);
  }

  void resume() {
    std::unique_lock lock(mutex);
    if (suspend_count == 0) macsim::fatal("dispatch_resume: over-resume of a source");
    if (--suspend_count == 0) rearm(lock);
  }

  void cancel() {
    std::unique_lock lock(mutex);
    if (cancelled) return;
    cancelled = true;
    disarm(lock);
    if (!running) finishCancel(lock);
  }

  bool isCancelled() {
    std::lock_guard lock(mutex);
    return cancelled;
  }

  void setHandler(dispatch_block_t block, bool for_cancel) {
    std::lock_guard lock(mutex);
    (for_cancel ? cancel_handler : handler) = std::move(block);
  }

 private:
  // Called with the lock held; `lock` is released around any reference drop that could free us.
  void rearm(std::unique_lock<std::mutex>& lock) {
    disarm(lock);
    if (cancelled || suspend_count > 0 || !timer_set || next_fire == DISPATCH_TIME_FOREVER) return;
    retain();
    const uint64_t armed = ++generation;
    scheduled = scheduler().schedule(next_fire, [this, armed] {
      fire(armed);
      release();
    });
  }

  void disarm(std::unique_lock<std::mutex>&) {
    if (scheduled != 0 && scheduler().cancel(scheduled)) {
      refs.fetch_sub(1, std::memory_order_acq_rel);  // the caller holds another reference
    }
    scheduled = 0;
    ++generation;
  }

  // `armed` tells a callback that was already on its way when the timer was re-armed from a current one.
  void fire(uint64_t armed) {
    std::unique_lock lock(mutex);
    if (armed != generation) return;
    scheduled = 0;
    if (cancelled || suspend_count > 0) return;
    if (!event_queued) {
      event_queued = true;
      retain();
      queue->submit([this] { runHandler(); });
    }
    if (interval == DISPATCH_TIME_FOREVER) {
      next_fire = DISPATCH_TIME_FOREVER;
      return;
    }
    const uint64_t now = now_ns();
    next_fire += interval;
    if (next_fire <= now) next_fire += ((now - next_fire) / interval + 1) * interval;  // skip missed ticks
    rearm(lock);
  }

  void runHandler() {
    std::unique_lock lock(mutex);
    event_queued = false;
    if (cancelled) {
      lock.unlock();
      release();
      return;
    }
    running = true;
    const dispatch_block_t current = handler;
    lock.unlock();
    if (current) current();
    lock.lock();
    running = false;
    if (cancelled) finishCancel(lock);
    lock.unlock();
    release();
  }

  // After cancellation, once no handler runs: queue the cancel handler and drop both handlers, so
  // whatever they captured is freed (a handler that holds its owner would otherwise form a cycle).
  void finishCancel(std::unique_lock<std::mutex>& lock) {
    if (cancel_finished) return;
    cancel_finished = true;
    dispatch_block_t on_cancel = std::move(cancel_handler);
    dispatch_block_t old_handler = std::move(handler);
    cancel_handler = nullptr;
    handler = nullptr;
    if (on_cancel) {
      retain();
      queue->submit([this, on_cancel = std::move(on_cancel)] {
        on_cancel();
        release();
      });
    }
    lock.unlock();
    old_handler = nullptr;
    lock.lock();
  }

  dispatch_queue_t const queue;
  std::mutex mutex;
  dispatch_block_t handler;
  dispatch_block_t cancel_handler;
  int suspend_count = 1;  // created suspended
  bool timer_set = false;
  bool cancelled = false;
  bool cancel_finished = false;
  bool running = false;
  bool event_queued = false;
  dispatch_time_t next_fire = DISPATCH_TIME_FOREVER;
  uint64_t interval = DISPATCH_TIME_FOREVER;
  macsim::dispatch_detail::Scheduler::Id scheduled = 0;
  uint64_t generation = 0;
};

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t, unsigned long,
                                         dispatch_queue_t queue) {
  if (type != DISPATCH_SOURCE_TYPE_TIMER) return nullptr;
  if (macsim::fault_point("dispatch_source_create").is_null()) return nullptr;
  if (!queue) queue = dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0);
  return new dispatch_source_s(queue);
}

void dispatch_source_set_timer(dispatch_source_t source, dispatch_time_t start, uint64_t interval, uint64_t) {
  source->setTimer(start, interval);
}

void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler) {
  source->setHandler(std::move(handler), false);
}

void dispatch_source_set_cancel_handler(dispatch_source_t source, dispatch_block_t handler) {
  source->setHandler(std::move(handler), true);
}

void dispatch_resume(dispatch_source_t source) { source->resume(); }
void dispatch_suspend(dispatch_source_t source) { source->suspend(); }
void dispatch_source_cancel(dispatch_source_t source) { source->cancel(); }
long dispatch_source_testcancel(dispatch_source_t source) { return source->isCancelled() ? 1 : 0; }
void dispatch_retain(dispatch_source_t source) { source->retain(); }
void dispatch_release(dispatch_source_t source) { source->release(); }
