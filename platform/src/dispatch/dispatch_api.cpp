// The queue functions of dispatch.h over the queue kinds of this folder.
#include <condition_variable>
#include <mutex>

#include "dispatch_object.h"
#include "macsim/fatal.h"
#include "macsim/runloop.h"
#include "scheduler.h"
#include "macsim/faults.h"

using namespace macsim::dispatch_detail;
using macsim::fatal;

namespace {

// dispatch_sync onto a serial queue: once the queue reaches our turn its thread parks, the caller
// runs the block (as the queue), then lets the thread go on.
void sync_serial(dispatch_queue_t queue, const std::function<void()>& block) {
  struct Turn {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool done = false;
  };
  auto turn = std::make_shared<Turn>();
  queue->submit([turn] {
    std::unique_lock lock(turn->mutex);
    turn->reached = true;
    turn->changed.notify_all();
    turn->changed.wait(lock, [&] { return turn->done; });
  });
  {
    std::unique_lock lock(turn->mutex);
    turn->changed.wait(lock, [&] { return turn->reached; });
  }
  struct Finish {
    Turn& turn;
    ~Finish() {
      std::lock_guard lock(turn.mutex);
      turn.done = true;
      turn.changed.notify_all();
    }
  } finish{*turn};
  CurrentQueueScope scope(queue);
  block();
}

// dispatch_sync onto the main queue from another thread: the block runs on the main thread when
// the main queue is next drained.
void sync_main(dispatch_queue_t queue, const std::function<void()>& block) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  queue->submit([done, &block] {
    block();
    std::lock_guard lock(done->mutex);
    done->done = true;
    done->changed.notify_all();
  });
  std::unique_lock lock(done->mutex);
  done->changed.wait(lock, [&] { return done->done; });
}

}  // namespace

namespace macsim::dispatch_detail {

void run_sync(dispatch_queue_t queue, const std::function<void()>& block) {
  switch (queue->kind) {
    case dispatch_queue_s::Kind::serial:
      if (running_on(queue)) fatal("dispatch_sync onto the current queue '%s' would deadlock", queue->label.c_str());
      sync_serial(queue, block);
      return;
    case dispatch_queue_s::Kind::main:
      if (macsim::is_main_thread()) fatal("dispatch_sync onto the main queue from the main thread would deadlock");
      sync_main(queue, block);
      return;
    case dispatch_queue_s::Kind::global: {
      CurrentQueueScope scope(queue);
      block();
      return;
    }
  }
}

}  // namespace macsim::dispatch_detail

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
  if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
  const uint64_t base = when == DISPATCH_TIME_NOW ? now_ns() : when;
  if (delta < 0) return base > static_cast<uint64_t>(-delta) ? base + delta : 1;
  const uint64_t sum = base + static_cast<uint64_t>(delta);
  return sum < base || sum == DISPATCH_TIME_FOREVER ? DISPATCH_TIME_FOREVER - 1 : sum;
}

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t) {
  if (macsim::fault_point("dispatch_queue_create").is_null()) return nullptr;
  return create_serial_queue(label);
}

const char* dispatch_queue_get_label(dispatch_queue_t queue) {
  if (queue == DISPATCH_CURRENT_QUEUE_LABEL) queue = macsim::current_queue();
  return queue ? queue->label.c_str() : "";
}

dispatch_queue_t dispatch_get_main_queue() { return main_queue(); }

dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long) { return global_queue(identifier); }

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) { queue->submit(std::move(block)); }

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  queue->submit([context, work] { work(context); });
}

void dispatch_sync(dispatch_queue_t queue, const dispatch_block_t& block) { run_sync(queue, block); }

void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  run_sync(queue, [context, work] { work(context); });
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
  if (when == DISPATCH_TIME_FOREVER) return;
  dispatch_retain(queue);
  scheduler().schedule(when == DISPATCH_TIME_NOW ? now_ns() : when, [queue, block = std::move(block)]() mutable {
    queue->submit(std::move(block));
    dispatch_release(queue);
  });
}

void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work) {
  dispatch_after(when, queue, [context, work] { work(context); });
}

void dispatch_assert_queue(dispatch_queue_t queue) {
  if (running_on(queue) || (queue == main_queue() && macsim::is_main_thread())) return;
  fatal("dispatch_assert_queue failed: not running on queue '%s'", queue->label.c_str());
}

void dispatch_assert_queue_not(dispatch_queue_t queue) {
  if (!running_on(queue) && !(queue == main_queue() && macsim::is_main_thread())) return;
  fatal("dispatch_assert_queue_not failed: running on queue '%s'", queue->label.c_str());
}

void dispatch_retain(dispatch_queue_t queue) { queue->retain(); }
void dispatch_release(dispatch_queue_t queue) { queue->release(); }
