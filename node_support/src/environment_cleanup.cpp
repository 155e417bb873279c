#include "node_support/environment_cleanup.h"

#include <mutex>
#include <set>
#include <utility>

#include "node_support/module_residency.h"
#include "node_support/throw_error.h"

namespace node_support {
namespace {

using Key = std::pair<uv_loop_s*, CleanupHook>;

// One registration per environment and hook. Leaked: hooks run while the process exits.
struct Registry {
  std::mutex mutex;
  std::set<Key> registered;
};

Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// The hook's argument: what it runs, and the key to forget (a later environment may reuse the
// loop's address).
struct Registration {
  Key key;
};

void RunHook(void* data) {
  auto* registration = static_cast<Registration*>(data);
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.registered.erase(registration->key);
  }
  const CleanupHook hook = registration->key.second;
  delete registration;
  hook();
}

}  // namespace

bool AddEnvironmentCleanupOnce(napi_env env, CleanupHook hook) {
  KeepModuleResident();
  uv_loop_s* loop = nullptr;
  if (napi_get_uv_event_loop(env, &loop) != napi_ok) {
    ThrowLastError(env);
    return false;
  }
  const Key key{loop, hook};
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.registered.insert(key).second) return true;
  auto* registration = new Registration{key};
  if (napi_add_env_cleanup_hook(env, RunHook, registration) != napi_ok) {
    r.registered.erase(key);
    delete registration;
    ThrowLastError(env);
    return false;
  }
  return true;
}

}  // namespace node_support
