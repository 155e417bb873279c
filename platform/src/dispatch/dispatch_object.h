// The object model behind the dispatch_* handles: reference-counted objects, and queues that take
// work through one entry point so that every queued block keeps its queue alive and knows, while it
// runs, which queue it is on.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "macsim/dispatch.h"

struct dispatch_object_s {
  explicit dispatch_object_s(bool immortal) : immortal(immortal) {}
  dispatch_object_s(const dispatch_object_s&) = delete;
  dispatch_object_s& operator=(const dispatch_object_s&) = delete;
  virtual ~dispatch_object_s() = default;

  void retain() {
    if (!immortal) refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release();

  const bool immortal;
  std::atomic<long> refs{1};
};

struct dispatch_queue_s : dispatch_object_s {
  enum class Kind { serial, global, main };

  dispatch_queue_s(Kind kind, std::string label, bool immortal)
      : dispatch_object_s(immortal), kind(kind), label(std::move(label)) {}

  // Queues `work`; the queue stays alive until it has run, and current_queue() names this queue
  // while it runs.
  void submit(std::function<void()> work);

  const Kind kind;
  const std::string label;

 protected:
  // Runs `item` later on the queue's thread(s), in submission order for serial and main queues.
  virtual void enqueue(std::function<void()> item) = 0;
};

namespace macsim::dispatch_detail {

// Marks the calling thread as running blocks of `queue` for the scope's lifetime.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(dispatch_queue_t queue);
  ~CurrentQueueScope();
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
};

// Whether the calling thread is inside a block of `queue` (nested dispatch_sync included).
bool running_on(dispatch_queue_t queue);

// Monotonic clock in the dispatch_time_t scale.
uint64_t now_ns();

dispatch_queue_t create_serial_queue(const char* label);
// The three quality-of-service queues share one pool of threads.
dispatch_queue_t global_queue(long identifier);
dispatch_queue_t main_queue();

// Runs `block` on `queue` and waits; the queue's kind decides how (see dispatch.h).
void run_sync(dispatch_queue_t queue, const std::function<void()>& block);

}  // namespace macsim::dispatch_detail
