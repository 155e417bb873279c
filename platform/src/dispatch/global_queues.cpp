#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Scheduling weight of a quality-of-service band, as a thread nice value: utility and background
// work yields the processor to the JavaScript thread and to interactive work, as it does on the
// real system (where those bands run at lower priorities).
enum class Band { interactive = 0, utility = 10, background = 19 };

// One pool per band; the queues of a band share it, and concurrency is modelled within each.
class GlobalPool {
 public:
  explicit GlobalPool(Band band) : band_(band) {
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
    // Linux keeps a nice value per thread; lowering one's own priority needs no privilege.
    if (band_ != Band::interactive)
      setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), static_cast<int>(band_));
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

  const Band band_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> items_;
};

// Leaked, like their threads, which never end. Made on first use of a band.
GlobalPool& pool(Band band) {
  switch (band) {
    case Band::utility: {
      static auto* utility = new GlobalPool(Band::utility);
      return *utility;
    }
    case Band::background: {
      static auto* background = new GlobalPool(Band::background);
      return *background;
    }
    case Band::interactive:
      break;
  }
  static auto* interactive = new GlobalPool(Band::interactive);
  return *interactive;
}

class GlobalQueue final : public dispatch_queue_s {
 public:
  GlobalQueue(const char* label, Band band) : dispatch_queue_s(Kind::global, label, true), band_(band) {}

 protected:
  void enqueue(std::function<void()> item) override { pool(band_).post(std::move(item)); }

 private:
  const Band band_;
};

}  // namespace

dispatch_queue_t global_queue(long identifier) {
  static auto* user_initiated = new GlobalQueue("com.apple.root.user-initiated-qos", Band::interactive);
  static auto* default_qos = new GlobalQueue("com.apple.root.default-qos", Band::interactive);
  static auto* utility = new GlobalQueue("com.apple.root.utility-qos", Band::utility);
  static auto* background = new GlobalQueue("com.apple.root.background-qos", Band::background);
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
