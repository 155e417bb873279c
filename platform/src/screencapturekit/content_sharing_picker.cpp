// The system's content-sharing picker: one shared instance with its observers and stream limits.
#include <algorithm>
#include <mutex>
#include <vector>

#include "macsim/screencapturekit.h"
#include "macsim/world.h"

namespace {

struct PickerState {
  std::mutex mutex;
  std::vector<std::weak_ptr<SCContentSharingPickerObserver>> observers;
  std::vector<const SCContentSharingPickerObserver*> identities;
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
  state().identities.clear();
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
  auto& ids = state().identities;
  if (std::find(ids.begin(), ids.end(), strong.get()) != ids.end()) return;
  ids.push_back(strong.get());
  state().observers.push_back(std::move(observer));
}

void SCContentSharingPicker::removeObserver(const SCContentSharingPickerObserver* observer) {
  std::lock_guard guard(state().mutex);
  auto& ids = state().identities;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != observer) continue;
    ids.erase(ids.begin() + static_cast<long>(i));
    state().observers.erase(state().observers.begin() + static_cast<long>(i));
    return;
  }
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
