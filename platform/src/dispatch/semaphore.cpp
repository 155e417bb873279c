#include <chrono>
#include <condition_variable>
#include <mutex>

#include "dispatch_object.h"

struct dispatch_semaphore_s final : dispatch_object_s {
  explicit dispatch_semaphore_s(long value) : dispatch_object_s(false), value(value) {}

  long wait(dispatch_time_t timeout) {
    std::unique_lock lock(mutex);
    const auto available = [&] { return value > 0; };
    if (timeout == DISPATCH_TIME_FOREVER) {
      ++waiters;
      changed.wait(lock, available);
      --waiters;
    } else {
      const auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(
          timeout == DISPATCH_TIME_NOW ? macsim::dispatch_detail::now_ns() : timeout));
      ++waiters;
      const bool got = changed.wait_until(lock, deadline, available);
      --waiters;
      if (!got) return 1;
    }
    --value;
    return 0;
  }

  long signal() {
    std::lock_guard lock(mutex);
    ++value;
    if (waiters == 0) return 0;
    changed.notify_one();
    return 1;
  }

  std::mutex mutex;
  std::condition_variable changed;
  long value;
  int waiters = 0;
};

dispatch_semaphore_t dispatch_semaphore_create(long value) {
  return value < 0 ? nullptr : new dispatch_semaphore_s(value);
}

long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout) {
  return semaphore->wait(timeout);
}

long dispatch_semaphore_signal(dispatch_semaphore_t semaphore) { return semaphore->signal(); }

void dispatch_retain(dispatch_semaphore_t semaphore) { semaphore->retain(); }
void dispatch_release(dispatch_semaphore_t semaphore) { semaphore->release(); }
