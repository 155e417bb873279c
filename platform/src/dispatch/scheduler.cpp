#include "scheduler.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "dispatch_object.h"

namespace macsim::dispatch_detail {

struct Scheduler::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::pair<uint64_t, Id>, std::function<void()>> due;  // by deadline, then submission
  std::map<Id, uint64_t> deadlines;
  Id next_id = 1;

  void serve() {
    pthread_setname_np(pthread_self(), "macsim-timers");
    std::unique_lock lock(mutex);
    for (;;) {
      if (due.empty()) {
        changed.wait(lock);
        continue;
      }
      const auto first = due.begin();
      const uint64_t now = now_ns();
      if (first->first.first > now) {
        changed.wait_for(lock, std::chrono::nanoseconds(first->first.first - now));
        continue;
      }
      auto callback = std::move(first->second);
      deadlines.erase(first->first.second);
      due.erase(first);
      lock.unlock();
      callback();
      // Destroyed outside the lock: its captures may schedule again.
      callback = nullptr;
      lock.lock();
    }
  }
};

Scheduler::Scheduler() : state_(new State) {
  std::thread([state = state_] { state->serve(); }).detach();
}

Scheduler& scheduler() {
  static auto* instance = new Scheduler;  // leaked with its thread
  return *instance;
}

Scheduler::Id Scheduler::schedule(uint64_t deadline_ns, std::function<void()> callback) {
  std::lock_guard lock(state_->mutex);
  const Id id = state_->next_id++;
  state_->due.emplace(std::make_pair(deadline_ns, id), std::move(callback));
  state_->deadlines.emplace(id, deadline_ns);
  state_->changed.notify_one();
  return id;
}

bool Scheduler::cancel(Id id) {
  std::function<void()> dropped;  // destroyed after the lock: it may release the last reference
  std::lock_guard lock(state_->mutex);
  auto it = state_->deadlines.find(id);
  if (it == state_->deadlines.end()) return false;
  auto entry = state_->due.find({it->second, id});
  dropped = std::move(entry->second);
  state_->due.erase(entry);
  state_->deadlines.erase(it);
  return true;
}

}  // namespace macsim::dispatch_detail
