#include <deque>
#include <mutex>

#include "../runloop/run_loop_internal.h"
#include "dispatch_object.h"
#include "macsim/fatal.h"
#include "macsim/runloop.h"

namespace macsim::dispatch_detail {
namespace {

class MainQueueImpl final : public dispatch_queue_s {
 public:
  MainQueueImpl() : dispatch_queue_s(Kind::main, "com.apple.main-thread", true) {}

  int drain() {
    if (!is_main_thread())
      fatal("the main queue was drained off the main thread (call macsim::set_main_thread() on the main thread)");
    // Only what was queued before the drain: a block that queues another does not starve the caller.
    size_t budget;
    {
      std::lock_guard lock(mutex_);
      budget = items_.size();
    }
    int ran = 0;
    for (; budget > 0; --budget) {
      std::function<void()> item;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) break;
        item = std::move(items_.front());
        items_.pop_front();
      }
      item();
      ++ran;
    }
    return ran;
  }

  bool empty() {
    std::lock_guard lock(mutex_);
    return items_.empty();
  }

 protected:
  void enqueue(std::function<void()> item) override {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    runloop_detail::wake_main_run_loop();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> items_;
};

MainQueueImpl& main_queue_impl() {
  static auto* queue = new MainQueueImpl;
  return *queue;
}

}  // namespace

dispatch_queue_t main_queue() { return &main_queue_impl(); }

}  // namespace macsim::dispatch_detail

namespace macsim {

int MainQueue::drain() { return dispatch_detail::main_queue_impl().drain(); }
bool MainQueue::empty() { return dispatch_detail::main_queue_impl().empty(); }

}  // namespace macsim
