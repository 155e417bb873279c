#include "space_changes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framepump_state.h"
#include "framework_guard.h"
#include "macsim/appkit.h"
#include "macsim/autorelease.h"

namespace {

struct SpaceSubEntry {
  NSNotificationCenter::Observer observer;
  std::shared_ptr<CallbackHandle> handle;
};

// Process-wide and never destroyed: the main queue may deliver a notification during exit.
auto& g_spaceSubs = *new std::unordered_map<uint32_t, SpaceSubEntry>;
auto& g_spaceSubMtx = *new std::mutex;
std::atomic<uint32_t> g_spaceSubToken{0};

void OnSpaceChange(uint32_t id) {
  std::shared_ptr<CallbackHandle> handle;
  {
    std::lock_guard lock(g_spaceSubMtx);
    auto it = g_spaceSubs.find(id);
    if (it == g_spaceSubs.end()) return;
    handle = it->second.handle;
  }
  if (!handle || env_torn_down) return;
  auto record = std::make_unique<CallRecord>(CallRecord::Kind::notify);
  handle->queue(record);  // a change that cannot be queued is dropped
}

}  // namespace

bool IsViewOnActiveSpace(void* handle) {
  macsim::AutoreleasePool pool;
  if (!handle) return true;
  return guard_framework_call("isWindowOnActiveSpace", [] { return true; }, [&] {
    std::shared_ptr<NSView> view = macsim::live_view(handle);
    if (!view) return true;
    std::shared_ptr<NSWindow> window = view->window();
    return window ? window->isOnActiveSpace() : false;
  });
}

uint32_t AddSpaceSubscription(std::shared_ptr<CallbackHandle> handle) {
  const uint32_t id = g_spaceSubToken.fetch_add(1);
  {
    std::lock_guard lock(g_spaceSubMtx);
    SpaceSubEntry& entry = g_spaceSubs[id];
    entry.observer.reset();
    entry.handle = std::move(handle);
  }
  // Added outside the lock: the centre may deliver at once, and the handler takes the lock.
  auto observer = NSWorkspaceNotificationCenter()->addObserverForName(
      NSWorkspaceActiveSpaceDidChangeNotification, nullptr, NSOperationQueue::mainQueue(),
      [id](const std::string&) { OnSpaceChange(id); });
  std::lock_guard lock(g_spaceSubMtx);
  auto it = g_spaceSubs.find(id);
  if (it != g_spaceSubs.end()) it->second.observer = observer;
  return id;
}

std::shared_ptr<CallbackHandle> EndSpaceSubscription(uint32_t id) {
  SpaceSubEntry entry;
  {
    std::lock_guard lock(g_spaceSubMtx);
    auto it = g_spaceSubs.find(id);
    if (it == g_spaceSubs.end()) return nullptr;
    entry = std::move(it->second);
    g_spaceSubs.erase(it);
  }
  // Waits for a handler of this observer that is running to finish.
  if (entry.observer) NSWorkspaceNotificationCenter()->removeObserver(entry.observer);
  return entry.handle;
}
