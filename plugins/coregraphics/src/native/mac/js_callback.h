// A stream callback wrapped as a thread-safe function: the engine queues CallRecords through it from
// any thread, and each runs on the JavaScript thread as the callback's call.
#pragma once

#include <napi.h>

#include <memory>

#include "capture_callbacks.h"

class JsCallback final : public CallbackHandle {
 public:
  // Wraps `fn` with an unbounded queue and one initial thread; nullptr after a pending Node-API
  // error when the thread-safe function cannot be made. The object belongs to its thread-safe
  // function and is deleted when that is finalised (after release() and the queued calls, or at the
  // end of its environment), so a queued call never outlives it.
  static JsCallback* create(Napi::Env env, Napi::Function fn, const char* resourceName);

  int queue(std::unique_ptr<CallRecord>& record) override;
  // An ordinary release: calls already queued still run. At most once.
  void release();
  // Whether the function keeps the event loop alive (JavaScript thread only). A handle made
  // `unrefAfterStop` gives up its hold itself once it has delivered a stop call.
  void setKeepsLoopAlive(Napi::Env env, bool keep);
  void unrefAfterStop(bool value) { unrefAfterStop_ = value; }

 private:
  static void callJs(Napi::Env env, Napi::Function fn, JsCallback* self, CallRecord* record);
  using Tsfn = Napi::TypedThreadSafeFunction<JsCallback, CallRecord, &JsCallback::callJs>;
  JsCallback() = default;
  Tsfn tsfn_;
  bool released_ = false;
  bool referenced_ = true;
  bool unrefAfterStop_ = false;
};
