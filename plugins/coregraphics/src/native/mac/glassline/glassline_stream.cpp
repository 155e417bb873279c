#include "glassline_stream.h"

#include <unistd.h>

#include <cstdio>

#include "glassline_state.h"
#include "native_exception_guard.h"
#include "node_support/option_reader.h"
#include "node_support/throw_error.h"

namespace {

// After asking its session to stop, a dying stream gives the capture queue this long.
constexpr useconds_t kDestructorStopWaitUs = 10000;

constexpr int32_t kFrameRateLimit = 120;

}  // namespace

void Stream::Initialize(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor = DefineClass(env, "Stream",
                                           {
                                               InstanceMethod<&Stream::Stop>("stop"),
                                               InstanceMethod<&Stream::SetFrameRate>("setFrameRate"),
                                           });
  exports.Set("GlassLine", constructor);
}

Stream::Stream(const Napi::CallbackInfo& info) : Napi::ObjectWrap<Stream>(info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) {
    node_support::ThrowTypeError(env, "Missing options object");
    return;
  }
  without_native_exceptions(env, [&] {
    // A failed read (a throwing getter or Proxy trap) or conversion leaves its error pending and stops
    // the reading; the session is still made, and the wrapper then destroys this object and throws.
    node_support::OptionReader reader(env, info[0]);
    auto callback_value = [&](const char* key) { return reader.Get(key).value_or(env.Undefined()); };
    if (!reader.Stopped()) on_start_ = StartCallback::Create(env, callback_value("onStart"), "glassline.Stream.onStart");
    if (!reader.Stopped()) on_stop_ = StopCallback::Create(env, callback_value("onStop"), "glassline.Stream.onStop");
    if (!reader.Stopped()) on_frame_ = FrameCallback::Create(env, callback_value("onFrame"), "glassline.Stream.onFrame");

    DelegateOptions options;
    auto id_option = [&](const char* key, auto convert) {
      auto value = reader.Get(key);
      return value && value->IsNumber() ? convert(value->As<Napi::Number>()) : 0;
    };
    options.window_id = id_option("windowId", [](Napi::Number n) { return n.Uint32Value(); });
    options.display_id = id_option("displayId", [](Napi::Number n) { return n.Uint32Value(); });
    options.exclude_pid = id_option("excludePid", [](Napi::Number n) { return n.Int32Value(); });
    // No type test: a missing key or another type leaves Node-API's error pending and 0.
    auto int_option = [&](const char* key) -> int32_t {
      if (reader.Stopped()) return 0;
      Napi::Value value = reader.Get(key).value_or(env.Undefined());
      if (reader.Stopped()) return 0;
      return value.As<Napi::Number>().Int32Value();
    };
    options.width = int_option("width");
    options.height = int_option("height");
    options.frame_rate = int_option("frameRate");

    frameBuffer_ = std::make_shared<FrameBufferState>();
    options.on_start = session_handle(on_start_);
    options.on_stop = session_handle(on_stop_);
    options.on_frame = session_handle(on_frame_);
    options.frame_state = frameBuffer_;
    session_ = StreamDelegate::initWithOptions(std::move(options));
  });
}

Stream::~Stream() {
  global_shutdown_flag = true;
  if (auto session = std::exchange(session_, {}).lock()) {
    session->stop();
    usleep(kDestructorStopWaitUs);
  }
  // Released at most once across the session's copies too: a stop step still to come finds the
  // handle closed and queues nothing on it. Handles of an ended environment are closed already.
  const Callbacks callbacks = TakeCallbacks();
  if (callbacks.onStart) callbacks.onStart.Release();
  if (callbacks.onStop) callbacks.onStop.Release();
}

Stream::Callbacks Stream::TakeCallbacks() {
  std::lock_guard guard(stream_count_mutex);
  return {std::exchange(on_start_, {}), std::exchange(on_stop_, {}), std::exchange(on_frame_, {})};
}

Napi::Value Stream::Stop(const Napi::CallbackInfo& info) {
  without_native_exceptions(info.Env(), [&] { StopSession(); });
  return info.Env().Undefined();
}

void Stream::StopSession() {
  if (auto session = std::exchange(session_, {}).lock()) session->stop();
  const Callbacks callbacks = TakeCallbacks();
  // Frames after stop() keep nobody waiting; onStop holds the loop until its call has run.
  if (callbacks.onFrame) callbacks.onFrame.SetKeepsLoopAlive(false);
  if (callbacks.onStart) callbacks.onStart.Release();
  if (callbacks.onStop) fprintf(stderr, "Skipping release of on_stop_ ThreadSafeFunction (has finalizer)\n");
}

Napi::Value Stream::SetFrameRate(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    node_support::ThrowTypeError(env, "Number expected for frameRate");
    return env.Undefined();
  }
  const int32_t rate = info[0].As<Napi::Number>().Int32Value();
  if (rate < 1) {
    node_support::ThrowTypeError(env, "frameRate must be greater than 0");
    return env.Undefined();
  }
  if (rate >= kFrameRateLimit) {
    node_support::ThrowTypeError(env, "frameRate must be less than 120");
    return env.Undefined();
  }
  without_native_exceptions(env, [&] {
    if (auto session = session_.lock()) session->setFrameRate(rate);
  });
  return env.Undefined();
}
