// isWindowOnActiveSpace and subscribeToSpaceChanges, with the unsubscribe function each
// subscription returns.
#include <cstring>

#include "js_callback.h"
#include "js_exports.h"
#include "node_support/throw_error.h"
#include "space_changes.h"

namespace {

constexpr size_t kHandleBytes = 8;

// The subscribing environment ends: its callback is torn down by Node-API, and the subscription
// ends with it (its observer would otherwise outlive the environment).
void EndSubscriptionWithEnvironment(void* data) {
  EndSpaceSubscription(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
}

Napi::Value UnsubscribeSpaceChanges(const Napi::CallbackInfo& info) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.Data()));
  if (std::shared_ptr<CallbackHandle> handle = EndSpaceSubscription(id)) {
    napi_remove_env_cleanup_hook(info.Env(), EndSubscriptionWithEnvironment, info.Data());
    static_cast<JsCallback&>(*handle).release();  // calls already queued still run
  }
  return info.Env().Undefined();
}

}  // namespace

Napi::Value IsWindowOnActiveSpace(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsBuffer()) return Napi::Boolean::New(env, true);
  Napi::Buffer<uint8_t> buffer = info[0].As<Napi::Buffer<uint8_t>>();
  if (buffer.Length() < kHandleBytes) return Napi::Boolean::New(env, true);
  void* handle = nullptr;
  std::memcpy(&handle, buffer.Data(), sizeof handle);
  return Napi::Boolean::New(env, IsViewOnActiveSpace(handle));
}

Napi::Value SubscribeToSpaceChanges(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsFunction()) return env.Null();
  std::shared_ptr<JsCallback> callback = JsCallback::create(env, info[0], "spaceChangeCallback");
  if (!callback) return env.Null();  // its Node-API error is pending
  const uint32_t id = AddSpaceSubscription(callback);
  void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  napi_add_env_cleanup_hook(env, EndSubscriptionWithEnvironment, data);
  return Napi::Function::New(env, UnsubscribeSpaceChanges, "unsubscribeSpaceChanges", data);
}
