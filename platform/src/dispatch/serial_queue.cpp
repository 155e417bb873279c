#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "dispatch_object.h"

namespace macsim::dispatch_detail {
namespace {

// Linux thread names hold at most 15 characters.
constexpr size_t kMaxThreadNameLength = 15;

// What the queue's thread shares with the handle; it outlives the handle until the thread exits.
struct SerialCore {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> items;
  bool thread_started = false;
  bool closing = false;  // the handle is gone: exit once the items are done
};

void serve(std::shared_ptr<SerialCore> core, std::string label) {
  const std::string name = label.substr(0, kMaxThreadNameLength);
  pthread_setname_np(pthread_self(), name.c_str());
  std::unique_lock lock(core->mutex);
  for (;;) {
    core->wake.wait(lock, [&] { return !core->items.empty() || core->closing; });
    if (core->items.empty()) return;  // closing and drained
    auto item = std::move(core->items.front());
    core->items.pop_front();
    lock.unlock();
    item();
    // The block's captures go outside the lock: destroying them may queue more work here or
    // drop the last reference to this queue, and either takes the lock.
    item = nullptr;
    lock.lock();
  }
}

class SerialQueue final : public dispatch_queue_s {
 public:
  explicit SerialQueue(const char* label) : dispatch_queue_s(Kind::serial, label ? label : "", false) {}

  // Only reached once no block is queued (each holds a reference), so the thread just exits.
  ~SerialQueue() override {
    std::lock_guard lock(core_->mutex);
    core_->closing = true;
    core_->wake.notify_one();
  }

 protected:
  void enqueue(std::function<void()> item) override {
    std::lock_guard lock(core_->mutex);
    core_->items.push_back(std::move(item));
    if (!core_->thread_started) {
      core_->thread_started = true;
      // Detached: the last release may happen on this very thread, which cannot join itself.
      std::thread(serve, core_, label).detach();
    }
    core_->wake.notify_one();
  }

 private:
  std::shared_ptr<SerialCore> core_ = std::make_shared<SerialCore>();
};

}  // namespace

dispatch_queue_t create_serial_queue(const char* label) { return new SerialQueue(label); }

}  // namespace macsim::dispatch_detail
