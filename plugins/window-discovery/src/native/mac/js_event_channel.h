// An EventChannel over a thread-safe JavaScript function: events are queued without blocking from
// any thread and delivered on the JavaScript thread as one plain object each, the function called
// with `this` undefined. Closing releases the function in abort mode: queued events are dropped
// (and freed), and nothing is queued afterwards.
#pragma once

#include <napi.h>

#include <memory>
#include <mutex>

#include "event_channel.h"

namespace panescout {

template <class Event>
class JsEventChannel final : public EventChannel<Event> {
 public:
  using ToObject = Napi::Object (*)(Napi::Env env, const Event& event);

  // nullptr after raising the runtime's Error when the function cannot be wrapped.
  static std::shared_ptr<JsEventChannel> Create(Napi::Env env, Napi::Function callback, const char* resourceName,
                                                ToObject toObject) {
    napi_value name = nullptr;
    napi_threadsafe_function tsfn = nullptr;
    napi_status status = napi_create_string_utf8(env, resourceName, NAPI_AUTO_LENGTH, &name);
    if (status == napi_ok) {
      status = napi_create_threadsafe_function(env, callback, nullptr, name, /*max_queue_size=*/0,
                                               /*initial_thread_count=*/1, nullptr, nullptr,
                                               reinterpret_cast<void*>(toObject), CallJs, &tsfn);
    }
    if (status != napi_ok) {
      Napi::Error::New(env).ThrowAsJavaScriptException();
      return nullptr;
    }
    return std::shared_ptr<JsEventChannel>(new JsEventChannel(tsfn));
  }

  ~JsEventChannel() override { Close(); }

  bool Send(std::unique_ptr<Event> event) override {
    std::lock_guard lock(mutex_);
    if (!tsfn_) return false;
    Event* payload = event.release();
    if (napi_call_threadsafe_function(tsfn_, payload, napi_tsfn_nonblocking) != napi_ok) {
      delete payload;
      return false;
    }
    return true;
  }

  void Close() override {
    std::lock_guard lock(mutex_);
    if (!tsfn_) return;
    napi_release_threadsafe_function(tsfn_, napi_tsfn_abort);
    tsfn_ = nullptr;
  }

  // Whether the open channel keeps the host's event loop alive (it does when created). On its
  // environment's thread only.
  void SetKeepsLoopAlive(Napi::Env env, bool keep) {
    std::lock_guard lock(mutex_);
    if (!tsfn_) return;
    if (keep) {
      napi_ref_threadsafe_function(env, tsfn_);
    } else {
      napi_unref_threadsafe_function(env, tsfn_);
    }
  }

 private:
  explicit JsEventChannel(napi_threadsafe_function tsfn) : tsfn_(tsfn) {}

  // Also called without an environment for events dropped by an abort or at teardown: they are only
  // freed.
  static void CallJs(napi_env env, napi_value callback, void* context, void* data) {
    std::unique_ptr<Event> event(static_cast<Event*>(data));
    if (!env || !callback || !event) return;
    Napi::Env jsEnv(env);
    Napi::HandleScope scope(jsEnv);
    Napi::Object object = reinterpret_cast<ToObject>(context)(jsEnv, *event);
    if (jsEnv.IsExceptionPending()) return;
    napi_value argument = object;
    napi_value undefined = jsEnv.Undefined();
    napi_value result = nullptr;
    // An exception thrown by the callback is left to the runtime, as for any callback.
    napi_call_function(env, undefined, callback, 1, &argument, &result);
  }

  std::mutex mutex_;  // orders sends against the close, so no send reaches a released function
  napi_threadsafe_function tsfn_;
};

}  // namespace panescout
