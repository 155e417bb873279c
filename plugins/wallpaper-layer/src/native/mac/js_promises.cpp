#include "js_promises.h"

#include "node_support/throw_error.h"

namespace deskanchor {
namespace {

napi_value DoNothing(napi_env, napi_callback_info) { return nullptr; }

}  // namespace

std::shared_ptr<DeferredHolder> CreatePromise(napi_env env, napi_value* promise) {
  napi_deferred deferred;
  if (!node_support::Check(env, napi_create_promise(env, &deferred, promise))) return nullptr;
  return std::make_shared<DeferredHolder>(deferred);
}

void Resolve(napi_env env, DeferredHolder& holder, napi_value value) {
  node_support::Check(env, napi_resolve_deferred(env, holder.deferred, value));
}

void ResolveNull(napi_env env, DeferredHolder& holder) {
  napi_value null;
  if (node_support::Check(env, napi_get_null(env, &null))) Resolve(env, holder, null);
}

node_support::ThreadSafeCallback CreateDeliveryCallback(napi_env env, const char* resourceName,
                                                        node_support::DeliverCall deliver) {
  napi_value function;
  if (!node_support::Check(env, napi_create_function(env, resourceName, NAPI_AUTO_LENGTH, DoNothing, nullptr, &function)))
    return {};
  auto callback = node_support::ThreadSafeCallback::Create(env, function, resourceName, deliver);
  if (callback) callback.SetKeepsLoopAlive(false);
  return callback;
}

}  // namespace deskanchor
