// isWindowOnActiveSpace and the active-space subscriptions.
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "framepump_state.h"
#include "framework_guard.h"
#include "macsim/appkit.h"
#include "macsim/autorelease.h"
#include "window_utilities.h"

namespace {

constexpr size_t kHandleBytes = 8;

struct SpaceSubEntry {
  NSNotificationCenter::Observer observer;
  napi_threadsafe_function tsfn = nullptr;
  napi_env env = nullptr;
};

// Process-wide and never destroyed: the main queue may deliver a notification during exit.
auto& g_spaceSubs = *new std::unordered_map<uint32_t, SpaceSubEntry>;
auto& g_spaceSubMtx = *new std::mutex;
std::atomic<uint32_t> g_spaceSubToken{0};

void CallSpaceChange(napi_env env, napi_value callback, void*, void*) {
  if (env == nullptr || callback == nullptr) return;
  napi_value undefined;
  napi_get_undefined(env, &undefined);
  napi_call_function(env, undefined, callback, 0, nullptr, nullptr);
}

// Removes the subscription `id`; returns its thread-safe function (nullptr when there was none).
// The observer is gone when this returns: no handler of it is still running.
napi_threadsafe_function EndSubscription(uint32_t id) {
  SpaceSubEntry entry;
  {
    std::lock_guard lock(g_spaceSubMtx);
    auto it = g_spaceSubs.find(id);
    if (it == g_spaceSubs.end()) return nullptr;
    entry = std::move(it->second);
    g_spaceSubs.erase(it);
  }
  if (entry.observer) NSWorkspaceNotificationCenter()->removeObserver(entry.observer);
  return entry.tsfn;
}

// The subscribing environment ends: its thread-safe function is about to be freed by Node, so the
// subscription goes first, without a release (the environment's own cleanup ends the function).
void EndSubscriptionWithEnvironment(void* data) {
  EndSubscription(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
}

Napi::Value UnsubscribeSpaceChanges(const Napi::CallbackInfo& info) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.Data()));
  if (napi_threadsafe_function tsfn = EndSubscription(id)) {
    napi_remove_env_cleanup_hook(info.Env(), EndSubscriptionWithEnvironment, info.Data());
    napi_release_threadsafe_function(tsfn, napi_tsfn_release);
  }
  return info.Env().Undefined();
}

void OnSpaceChange(uint32_t id) {
  napi_threadsafe_function tsfn = nullptr;
  {
    std::lock_guard lock(g_spaceSubMtx);
    auto it = g_spaceSubs.find(id);
    if (it == g_spaceSubs.end()) return;
    tsfn = it->second.tsfn;
  }
  // Safe after the lock: unsubscribing waits in removeObserver for this handler to finish before
  // it releases the function.
  if (tsfn && !env_torn_down) napi_call_threadsafe_function(tsfn, nullptr, napi_tsfn_nonblocking);
}

}  // namespace

Napi::Value IsWindowOnActiveSpace(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsBuffer()) return Napi::Boolean::New(env, true);
  Napi::Buffer<uint8_t> buffer = info[0].As<Napi::Buffer<uint8_t>>();
  if (buffer.Length() < kHandleBytes) return Napi::Boolean::New(env, true);
  void* handle = nullptr;
  std::memcpy(&handle, buffer.Data(), sizeof handle);
  macsim::AutoreleasePool pool;
  if (!handle) return Napi::Boolean::New(env, true);
  const bool onActiveSpace = guard_framework_call("isWindowOnActiveSpace", [] { return true; }, [&] {
    // The pointer comes from JavaScript: only a view that exists is used.
    std::shared_ptr<NSView> view = macsim::live_view(handle);
    if (!view) return true;
    std::shared_ptr<NSWindow> window = view->window();
    return window ? window->isOnActiveSpace() : false;
  });
  return Napi::Boolean::New(env, onActiveSpace);
}

Napi::Value SubscribeToSpaceChanges(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsFunction()) return env.Null();
  napi_value name;
  napi_create_string_utf8(env, "spaceChangeCallback", NAPI_AUTO_LENGTH, &name);
  napi_threadsafe_function tsfn = nullptr;
  napi_status status = napi_create_threadsafe_function(env, info[0], nullptr, name, 0, 1, nullptr, nullptr, nullptr,
                                                       CallSpaceChange, &tsfn);
  if (status != napi_ok) {
    NAPI_THROW_IF_FAILED(env, status, env.Null());
  }
  const uint32_t id = g_spaceSubToken.fetch_add(1);
  {
    std::lock_guard lock(g_spaceSubMtx);
    SpaceSubEntry& entry = g_spaceSubs[id];
    entry.observer.reset();
    entry.tsfn = tsfn;
    entry.env = env;
  }
  auto observer = NSWorkspaceNotificationCenter()->addObserverForName(
      NSWorkspaceActiveSpaceDidChangeNotification, nullptr, NSOperationQueue::mainQueue(),
      [id](const std::string&) { OnSpaceChange(id); });
  {
    std::lock_guard lock(g_spaceSubMtx);
    auto it = g_spaceSubs.find(id);
    if (it != g_spaceSubs.end()) it->second.observer = observer;
  }
  void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  napi_add_env_cleanup_hook(env, EndSubscriptionWithEnvironment, data);
  return Napi::Function::New(env, UnsubscribeSpaceChanges, "unsubscribeSpaceChanges", data);
}
