// A stream callback wrapped as a thread-safe function: the engine queues CallRecords through it from
// any thread, and each runs on the JavaScript thread as the callback's call.
#pragma once

#include <napi.h>

#include <memory>

#include "capture_callbacks.h"

class JsCallback final : public CallbackHandle {
 public:
  // Wraps `fn` with an unbounded queue and one initial thread; nullptr after a pending Node-API
  // error when the thread-safe function cannot be made.
  static std::unique_ptr<JsCallback> create(Napi::Env env, Napi::Function fn, const char* resourceName);

  int queue(std::unique_ptr<CallRecord>& record) override;
  // An ordinary release: calls already queued still run. At most once.
  void release();

 private:
  static void callJs(Napi::Env env, Napi::Function fn, std::nullptr_t* context, CallRecord* record);
  using Tsfn = Napi::TypedThreadSafeFunction<std::nullptr_t, CallRecord, &JsCallback::callJs>;
  explicit JsCallback(Tsfn tsfn) : tsfn_(tsfn) {}
  Tsfn tsfn_;
  bool released_ = false;
};
