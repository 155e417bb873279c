// The system's content-sharing picker: one shared instance with its observers and stream limits.
#include <algorithm>
#include <mutex>
#include <vector>

#include "macsim/screencapturekit.h"
#include "macsim/world.h"

namespace {

// An observer and the address it was added with, which names it even after it is gone.
struct ObserverEntry {
  const SCContentSharingPickerObserver* identity;
  std::weak_ptr<SCContentSharingPickerObserver> observer;
};

struct PickerState {
  std::mutex mutex;
  std::vector<ObserverEntry> observers;
  long maximumStreamCount = 0;
  bool active = false;
};

PickerState& state() {
  static auto* s = new PickerState;  // leaked: sessions may stop during process exit
  return *s;
}

const bool g_reset_registered = macsim::world().addResetHook("content sharing picker", [] {
  std::lock_guard guard(state().mutex);
  state().observers.clear();
  state().maximumStreamCount = 0;
  state().active = false;
});

}  // namespace

SCContentSharingPicker& SCContentSharingPicker::sharedPicker() {
  static SCContentSharingPicker picker;
  return picker;
}

void SCContentSharingPicker::addObserver(std::weak_ptr<SCContentSharingPickerObserver> observer) {
  auto strong = observer.lock();
  if (!strong) return;
  std::lock_guard guard(state().mutex);
  auto& entries = state().observers;
  if (std::any_of(entries.begin(), entries.end(), [&](const ObserverEntry& e) { return e.identity == strong.get(); }))
    return;
  entries.push_back({strong.get(), std::move(observer)});
}

void SCContentSharingPicker::removeObserver(const SCContentSharingPickerObserver* observer) {
  std::lock_guard guard(state().mutex);
  auto& entries = state().observers;
  auto it = std::find_if(entries.begin(), entries.end(), [&](const ObserverEntry& e) { return e.identity == observer; });
  if (it != entries.end()) entries.erase(it);
}

void SCContentSharingPicker::setMaximumStreamCount(long count) {
  std::lock_guard guard(state().mutex);
  state().maximumStreamCount = count;
}

long SCContentSharingPicker::maximumStreamCount() const {
  std::lock_guard guard(state().mutex);
  return state().maximumStreamCount;
}

void SCContentSharingPicker::setActive(bool active) {
  std::lock_guard guard(state().mutex);
  state().active = active;
}

bool SCContentSharingPicker::isActive() const {
  std::lock_guard guard(state().mutex);
  return state().active;
}
