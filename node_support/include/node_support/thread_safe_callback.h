// A JavaScript function wrapped once so that any thread can queue calls to it (a thread-safe
// function with an unbounded queue, one initial thread and a resource name), with its ownership
// and teardown written once:
//
//   struct Payload { std::string title; };
//   void Deliver(Napi::Env env, Napi::Function fn, Payload& p) { fn.Call({Napi::String::New(env, p.title)}); }
//   using TitleCallback = node_support::TypedCallback<Payload, Deliver>;
//
//   TitleCallback cb = TitleCallback::Create(env, info[0], "call-app-titles");  // empty + pending Error on failure
//   auto payload = std::make_unique<Payload>(...);
//   cb.Queue(payload);        // any thread, never blocks; the payload stays with the caller if not queued
//   cb.Release();             // queued calls still run
//   cb.Abort();               // queued calls are dropped (their payloads freed)
//
// Handles are copies of one shared state. Released at most once: after Release, Abort or the end of
// the function's environment (Node-API's own teardown of every thread-safe function) the handle is
// closed, Queue returns napi_closing without touching the function, and Release, Abort and
// SetKeepsLoopAlive do nothing. So a capture thread that queues while the environment ends never
// reaches a freed function.
#pragma once

#include <napi.h>

#include <memory>

namespace node_support {

// Runs on the JavaScript thread for each queued call. `env` is null when the function is being torn
// down (released in abort mode or its environment ending): then it must only free `data`.
using DeliverCall = void (*)(napi_env env, napi_value function, void* data);

class ThreadSafeCallback {
 public:
  // Wraps `function`. An empty handle, with the Node-API error pending, when the thread-safe
  // function cannot be made (for example when `function` is not a function).
  static ThreadSafeCallback Create(napi_env env, napi_value function, const char* resourceName, DeliverCall deliver);

  ThreadSafeCallback() = default;
  explicit operator bool() const { return state_ != nullptr; }

  // Any thread. napi_ok when the call was queued (it owns `data` from then on); otherwise the
  // failure status, napi_closing once the handle is closed, and `data` stays the caller's.
  napi_status Queue(void* data) const;
  // Any thread. An ordinary release: calls already queued still run.
  void Release() const;
  // Any thread. A release in abort mode: calls still queued are dropped.
  void Abort() const;
  // JavaScript thread. Whether the function keeps the event loop alive (it does when created).
  void SetKeepsLoopAlive(bool keep) const;
  // Released, aborted or torn down with its environment (or empty).
  bool IsClosed() const;

  struct State;  // shared by the handles and the function's finaliser

 private:
  explicit ThreadSafeCallback(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A ThreadSafeCallback whose calls carry a heap Payload: `deliver` runs on the JavaScript thread
// with the environment and the function; the payload is freed after it (or without it when the
// call is dropped).
template <class Payload, void (*deliver)(Napi::Env, Napi::Function, Payload&)>
class TypedCallback {
 public:
  static TypedCallback Create(Napi::Env env, Napi::Value function, const char* resourceName) {
    return TypedCallback(ThreadSafeCallback::Create(env, function, resourceName, &Deliver));
  }
  TypedCallback() = default;
  explicit operator bool() const { return static_cast<bool>(callback_); }

  napi_status Queue(std::unique_ptr<Payload>& payload) const {
    const napi_status status = callback_.Queue(payload.get());
    if (status == napi_ok) payload.release();  // the queued call owns it now
    return status;
  }
  void Release() const { callback_.Release(); }
  void Abort() const { callback_.Abort(); }
  void SetKeepsLoopAlive(bool keep) const { callback_.SetKeepsLoopAlive(keep); }
  bool IsClosed() const { return callback_.IsClosed(); }

 private:
  explicit TypedCallback(ThreadSafeCallback callback) : callback_(std::move(callback)) {}
  static void Deliver(napi_env env, napi_value function, void* data) {
    std::unique_ptr<Payload> payload(static_cast<Payload*>(data));
    if (env == nullptr || function == nullptr) return;
    deliver(Napi::Env(env), Napi::Function(env, function), *payload);
  }
  ThreadSafeCallback callback_;
};

}  // namespace node_support
