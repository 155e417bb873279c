// The JavaScript side of a session's calls: the three callbacks as thread-safe functions, what runs
// on the JavaScript thread for each queued onStart, onStop and onFrame, and the reused frame Buffer.
#pragma once

#include <napi.h>

#include <memory>
#include <thread>

#include "node_support/thread_safe_callback.h"
#include "session_calls.h"

// The reused frame Buffer of one stream. Made and dropped on its JavaScript thread; frames in flight
// share it with the stream object.
class FrameBufferState {
 public:
  FrameBufferState() : owner_(std::this_thread::get_id()) {}
  ~FrameBufferState();
  // The first byte of a Buffer of at least `size` bytes (grown in 64 KiB steps), or nullptr.
  uint8_t* bufferFor(Napi::Env env, size_t size);
  Napi::Value buffer() const { return ref_.IsEmpty() ? Napi::Value() : ref_.Value(); }

 private:
  std::thread::id owner_;
  Napi::Reference<Napi::Buffer<uint8_t>> ref_;
};

// What runs on the JavaScript thread for each queued call (a frame's ticket is finished on every path).
void DeliverStart(Napi::Env env, Napi::Function fn, SessionCall& call);
void DeliverStop(Napi::Env env, Napi::Function fn, SessionCall& call);
void DeliverFrame(Napi::Env env, Napi::Function fn, SessionCall& call);

using StartCallback = node_support::TypedCallback<SessionCall, DeliverStart>;
using StopCallback = node_support::TypedCallback<SessionCall, DeliverStop>;
using FrameCallback = node_support::TypedCallback<SessionCall, DeliverFrame>;

// A session's handle of one callback: a copy of the stream object's.
template <class Callback>
class JsSessionCallback final : public SessionCallback {
 public:
  explicit JsSessionCallback(Callback callback) : callback_(std::move(callback)) {}
  int queue(std::unique_ptr<SessionCall>& call) override { return callback_.Queue(call); }
  int release() override {
    callback_.Release();
    return 0;
  }
  bool closed() const override { return callback_.IsClosed(); }

 private:
  Callback callback_;
};

template <class Callback>
std::unique_ptr<SessionCallback> session_handle(const Callback& callback) {
  if (!callback) return nullptr;
  return std::make_unique<JsSessionCallback<Callback>>(callback);
}
