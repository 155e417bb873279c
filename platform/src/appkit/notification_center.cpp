// NSNotificationCenter with block observers delivered on an operation queue, and the workspace's
// centre that carries the active-space change.
#include <atomic>
#include <map>

#include "macsim/appkit.h"
#include "macsim/dispatch.h"
#include "macsim/world.h"

namespace {

struct ObserverRecord {
  std::string name;
  NSOperationQueue* queue;
  std::function<void(const NSNotification&)> block;
  std::recursive_mutex running;  // held while the block runs, so removal can wait for it
  std::atomic<bool> removed{false};
};

}  // namespace

struct NSNotificationCenter::State {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<ObserverRecord>> observers;
};

NSOperationQueue* NSOperationQueue::mainQueue() {
  static auto* queue = new NSOperationQueue;
  return queue;
}

NSNotificationCenter::NSNotificationCenter() : state_(std::make_shared<State>()) {}

NSNotificationCenter::Observer NSNotificationCenter::addObserverForName(const std::string& name, const void* object,
                                                                        NSOperationQueue* queue,
                                                                        std::function<void(const std::string&)> block) {
  return addObserverForName(name, object, queue,
                            [block = std::move(block)](const NSNotification& notification) { block(notification.name); });
}

NSNotificationCenter::Observer NSNotificationCenter::addObserverForName(
    const std::string& name, const void*, NSOperationQueue* queue,
    std::function<void(const NSNotification&)> block) {
  auto record = std::make_shared<ObserverRecord>();
  record->name = name;
  record->queue = queue;
  record->block = std::move(block);
  std::lock_guard lock(state_->mutex);
  state_->observers.push_back(record);
  return record;
}

void NSNotificationCenter::removeObserver(const Observer& observer) {
  std::shared_ptr<ObserverRecord> record;
  {
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->observers.begin(); it != state_->observers.end(); ++it) {
      if (it->get() != observer.get()) continue;
      record = *it;
      state_->observers.erase(it);
      break;
    }
  }
  if (!record) return;
  record->removed = true;
  // Waits for a block in progress on another thread; a block that removes its own observer holds
  // the lock already and goes on.
  std::lock_guard running(record->running);
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object) {
  postNotification(NSNotification{name, object, {}});
}

void NSNotificationCenter::postNotification(NSNotification notification) {
  std::vector<std::shared_ptr<ObserverRecord>> targets;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& record : state_->observers)
      if (record->name == notification.name) targets.push_back(record);
  }
  auto shared = std::make_shared<const NSNotification>(std::move(notification));
  for (auto& record : targets) {
    auto deliver = [record, shared] {
      std::lock_guard running(record->running);
      if (!record->removed) record->block(*shared);
    };
    if (record->queue == NSOperationQueue::mainQueue())
      dispatch_async(dispatch_get_main_queue(), deliver);
    else
      deliver();
  }
}

size_t NSNotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  size_t n = 0;
  for (const auto& record : state_->observers) n += record->name == name;
  return n;
}

NSNotificationCenter* NSWorkspaceNotificationCenter() {
  static auto* center = new NSNotificationCenter;  // leaked: notifications may be in flight at exit
  return center;
}

namespace macsim {
void change_active_space() {
  NSWorkspaceNotificationCenter()->postNotificationName(NSWorkspaceActiveSpaceDidChangeNotification, nullptr);
}
}  // namespace macsim
