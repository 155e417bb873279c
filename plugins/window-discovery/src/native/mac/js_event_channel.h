// An EventChannel over a thread-safe JavaScript callback (node_support's, which owns its teardown):
// events are queued without blocking from any thread and delivered on the JavaScript thread as one
// plain object each, the function called with `this` undefined. Closing releases the callback in
// abort mode: queued events are dropped (and freed), and nothing is queued afterwards.
#pragma once

#include <napi.h>

#include <memory>
#include <thread>

#include "event_channel.h"
#include "node_support/thread_safe_callback.h"

namespace panescout {

template <class Event, Napi::Object (*toObject)(Napi::Env env, const Event& event)>
class JsEventChannel final : public EventChannel<Event> {
 public:
  // nullptr, with the runtime's Error pending, when the function cannot be wrapped.
  static std::shared_ptr<JsEventChannel> Create(Napi::Env env, Napi::Function function, const char* resourceName) {
    Callback callback = Callback::Create(env, function, resourceName);
    if (!callback) return nullptr;
    return std::shared_ptr<JsEventChannel>(new JsEventChannel(std::move(callback)));
  }

  ~JsEventChannel() override { callback_.Abort(); }

  bool Send(std::unique_ptr<Event> event) override { return callback_.Queue(event) == napi_ok; }
  void Close() override { callback_.Abort(); }

  // Whether the open channel keeps the host's event loop alive (it does when created). Only its own
  // environment's thread may change that; a call from another thread does nothing.
  void SetKeepsLoopAlive(bool keep) {
    if (std::this_thread::get_id() == owner_) callback_.SetKeepsLoopAlive(keep);
  }

 private:
  static void Deliver(Napi::Env env, Napi::Function function, Event& event) {
    Napi::Object object = toObject(env, event);
    if (env.IsExceptionPending()) return;
    // An exception thrown by the host's function is left to the runtime, as for any callback.
    function.Call(env.Undefined(), {object});
  }
  using Callback = node_support::TypedCallback<Event, &Deliver>;

  explicit JsEventChannel(Callback callback) : callback_(std::move(callback)) {}

  Callback callback_;
  const std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace panescout
