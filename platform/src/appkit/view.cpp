// Views and windows of the simulated host, and the registry that validates native handles.
#include <map>

#include "macsim/appkit.h"
#include "macsim/world.h"
#include "macsim/faults.h"

bool NSWindow::isOnActiveSpace() const {
  macsim::fault_point("NSWindow.isOnActiveSpace");
  std::lock_guard lock(mutex_);
  return onActiveSpace_;
}

void NSWindow::setOnActiveSpace(bool value) {
  std::lock_guard lock(mutex_);
  onActiveSpace_ = value;
}

namespace {

struct ViewRegistry {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<NSView>> views;
};

ViewRegistry& registry() {
  static auto* r = new ViewRegistry;
  return *r;
}

const bool g_reset_registered = macsim::world().addResetHook("views", [] {
  std::lock_guard lock(registry().mutex);
  registry().views.clear();
});

}  // namespace

namespace macsim {

uintptr_t register_view(std::shared_ptr<NSView> view) {
  const auto handle = reinterpret_cast<uintptr_t>(view.get());
  std::lock_guard lock(registry().mutex);
  registry().views[handle] = std::move(view);
  return handle;
}

void unregister_view(uintptr_t handle) {
  std::lock_guard lock(registry().mutex);
  registry().views.erase(handle);
}

std::shared_ptr<NSView> live_view(const void* handle) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().views.find(reinterpret_cast<uintptr_t>(handle));
  return it == registry().views.end() ? nullptr : it->second;
}

}  // namespace macsim
