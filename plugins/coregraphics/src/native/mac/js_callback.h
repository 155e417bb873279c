// A stream callback or a space subscription's function as the engine's CallbackHandle: the engine
// queues CallRecords through it from any thread, and each runs on the JavaScript thread as the
// function's call. Ownership and teardown are node_support's ThreadSafeCallback: releasing at most
// once, and queueing safely (refused) once the function is released or its environment ended.
#pragma once

#include <napi.h>

#include <memory>

#include "capture_callbacks.h"
#include "node_support/thread_safe_callback.h"

class JsCallback final : public CallbackHandle {
 public:
  // Wraps `fn` (unbounded queue, one thread, `resourceName`); nullptr, with the Node-API error
  // pending, when it cannot be wrapped (for example when `fn` is not a function).
  static std::shared_ptr<JsCallback> create(Napi::Env env, Napi::Value fn, const char* resourceName);

  int queue(std::unique_ptr<CallRecord>& record) override;
  // An ordinary release: calls already queued still run. At most once.
  void release() { callback_.Release(); }
  // Whether the function keeps the event loop alive (JavaScript thread only).
  void setKeepsLoopAlive(bool keep) { callback_.SetKeepsLoopAlive(keep); }
  // A stop call queued from now on gives up the function's hold on the event loop once it has run.
  void unrefAfterStop(bool value) { unrefAfterStop_ = value; }
  // Whether a stop call was queued that will give up the hold itself; reading clears it.
  bool takeStopQueued() { return std::exchange(stopQueued_, false); }

 private:
  explicit JsCallback(node_support::ThreadSafeCallback callback) : callback_(std::move(callback)) {}
  node_support::ThreadSafeCallback callback_;
  bool unrefAfterStop_ = false;
  bool stopQueued_ = false;  // JavaScript thread: stop calls are queued there
};
