// The promise side of the asynchronous exports: a deferred resolved exactly once on the JavaScript
// thread, reached from the background through a thread-safe function of its own that does not keep
// the event loop alive, around a JavaScript function that does nothing and is never called.
#pragma once

#include <napi.h>

#include <memory>

#include "node_support/thread_safe_callback.h"

namespace deskanchor {

// Shared by the call and its job; the deferred is resolved at most once.
struct DeferredHolder {
  explicit DeferredHolder(napi_deferred d) : deferred(d) {}
  napi_deferred deferred;
};

// Builds the value a payload resolves with (null when the payload holds no result).
template <class Result>
using ResultToValue = napi_value (*)(napi_env env, const Result* result);

template <class Result>
struct Delivery {
  std::shared_ptr<DeferredHolder> deferred;
  std::unique_ptr<Result> result;
};

// A new promise (returned through `promise`) and its shared deferred; empty with a pending Error
// when the promise cannot be made.
std::shared_ptr<DeferredHolder> CreatePromise(napi_env env, napi_value* promise);
// Resolves with `value`; a failure leaves a pending Error.
void Resolve(napi_env env, DeferredHolder& deferred, napi_value value);
// Resolves with null.
void ResolveNull(napi_env env, DeferredHolder& deferred);

// The thread-safe function for one call, unreferenced at once; empty with a pending Error.
node_support::ThreadSafeCallback CreateDeliveryCallback(napi_env env, const char* resourceName,
                                                        node_support::DeliverCall deliver);

// Queues the delivery and releases the callback (the job's one release). When the call cannot be
// queued (the environment is ending) the result is freed here and the promise stays pending.
template <class Result>
void Deliver(const node_support::ThreadSafeCallback& callback, std::shared_ptr<DeferredHolder> deferred,
             std::unique_ptr<Result> result) {
  auto delivery = std::make_unique<Delivery<Result>>(Delivery<Result>{std::move(deferred), std::move(result)});
  if (callback.Queue(delivery.get()) == napi_ok) delivery.release();
  callback.Release();
}

// The thread-safe function's call: resolves with the result's value, or null.
template <class Result, ResultToValue<Result> toValue>
void DeliverOnJavaScriptThread(napi_env env, napi_value, void* data) {
  std::unique_ptr<Delivery<Result>> delivery(static_cast<Delivery<Result>*>(data));
  if (!env) return;  // torn down: only free
  if (!delivery->result) return ResolveNull(env, *delivery->deferred);
  napi_value value = toValue(env, delivery->result.get());
  if (value) Resolve(env, *delivery->deferred, value);
}

}  // namespace deskanchor
