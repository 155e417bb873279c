#include "env_cleanup.h"

#include <mutex>
#include <unordered_set>

#include <napi.h>

#include "watchers_cleanup.h"

namespace panescout {
namespace {

// Node aborts when the same hook and argument are registered twice for one environment, which
// happens when the module is loaded again after its require cache entry was dropped: each load
// gets a new napi_env, but they share the environment and its event loop. The loop identifies it.
std::mutex& registeredMutex() {
  static auto* mutex = new std::mutex;  // leaked: hooks run while the process exits
  return *mutex;
}

std::unordered_set<void*>& registeredLoops() {
  static auto* loops = new std::unordered_set<void*>;
  return *loops;
}

// Ends, for every environment of the process, what the module's watchers and observers started.
void NativeEnvCleanup(void* loop) {
  {
    std::lock_guard lock(registeredMutex());
    // A later environment may reuse the loop's address.
    registeredLoops().erase(loop);
  }
  StopAllWatchers();
}

}  // namespace

bool RegisterEnvCleanupOnce(napi_env env) {
  uv_loop_s* loop = nullptr;
  napi_status status = napi_get_uv_event_loop(env, &loop);
  if (status != napi_ok) {
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return false;
  }
  std::lock_guard lock(registeredMutex());
  if (!registeredLoops().insert(loop).second) return true;
  status = napi_add_env_cleanup_hook(env, NativeEnvCleanup, loop);
  if (status != napi_ok) {
    registeredLoops().erase(loop);
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return false;
  }
  return true;
}

}  // namespace panescout
