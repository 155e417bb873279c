#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "dispatch_object.h"

namespace macsim::dispatch_detail {
namespace {

constexpr unsigned kMinPoolThreads = 4;
constexpr unsigned kMaxPoolThreads = 8;

// One pool serves every global queue: priorities are not modelled, concurrency is.
class GlobalPool {
 public:
  GlobalPool() {
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), kMinPoolThreads, kMaxPoolThreads);
    for (unsigned i = 0; i < count; ++i) std::thread([this] { serve(); }).detach();
  }

  void post(std::function<void()> item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    wake_.notify_one();
  }

 private:
  void serve() {
    pthread_setname_np(pthread_self(), "macsim-global");
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !items_.empty(); });
      auto item = std::move(items_.front());
      items_.pop_front();
      lock.unlock();
      item();
      // Captures are destroyed outside the lock: their destructors may post to the pool.
      item = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> items_;
};

GlobalPool& pool() {
  static auto* instance = new GlobalPool;  // leaked: its threads never end
  return *instance;
}

class GlobalQueue final : public dispatch_queue_s {
 public:
  explicit GlobalQueue(const char* label) : dispatch_queue_s(Kind::global, label, true) {}

 protected:
  void enqueue(std::function<void()> item) override { pool().post(std::move(item)); }
};

}  // namespace

dispatch_queue_t global_queue(long identifier) {
  static auto* user_initiated = new GlobalQueue("com.apple.root.user-initiated-qos");
  static auto* default_qos = new GlobalQueue("com.apple.root.default-qos");
  static auto* utility = new GlobalQueue("com.apple.root.utility-qos");
  static auto* background = new GlobalQueue("com.apple.root.background-qos");
  switch (identifier) {
    case QOS_CLASS_USER_INTERACTIVE:
    case QOS_CLASS_USER_INITIATED:
    case DISPATCH_QUEUE_PRIORITY_HIGH:
      return user_initiated;
    case QOS_CLASS_UTILITY:
    case DISPATCH_QUEUE_PRIORITY_LOW:
      return utility;
    case QOS_CLASS_BACKGROUND:
    case DISPATCH_QUEUE_PRIORITY_BACKGROUND:
      return background;
    case QOS_CLASS_DEFAULT:
    case DISPATCH_QUEUE_PRIORITY_DEFAULT:
      return default_qos;
    default:
      return nullptr;  // an identifier the platform does not know
  }
}

}  // namespace macsim::dispatch_detail
