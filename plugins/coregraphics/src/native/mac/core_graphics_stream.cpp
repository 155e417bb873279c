#include "core_graphics_stream.h"

#include "framepump_state.h"
#include "framework_guard.h"

namespace {

// Reads `key` when the options object has it (own or inherited); `read` converts it.
template <class Read>
void read_option(Napi::Object options, const char* key, Read read) {
  if (options.Has(key)) read(options.Get(key));
}

JsCallback* callback_option(Napi::Env env, Napi::Object options, const char* key,
                                            const char* resourceName) {
  if (!options.Has(key)) return nullptr;
  Napi::Value value = options.Get(key);
  // Creating the thread-safe function with something that is not a function fails with a pending
  // Node-API error, and there is no handle.
  return JsCallback::create(env, value.As<Napi::Function>(), resourceName);
}

}  // namespace

Napi::Object BufferPoolStatsObject(Napi::Env env) {
  const auto stats = globalBufferPool.getStats();
  Napi::Object object = Napi::Object::New(env);
  for (const auto& [key, value] : stats) object.Set(key, Napi::Number::New(env, static_cast<double>(value)));
  return object;
}

Napi::Function CoreGraphicsStream::Define(Napi::Env env) {
  return DefineClass(env, "CoreGraphicsStream",
                     {
                         InstanceMethod<&CoreGraphicsStream::Start>("start"),
                         InstanceMethod<&CoreGraphicsStream::Stop>("stop"),
                         InstanceMethod<&CoreGraphicsStream::SetFrameRate>("setFrameRate"),
                         InstanceMethod<&CoreGraphicsStream::SetPixelFormat>("setPixelFormat"),
                         InstanceMethod<&CoreGraphicsStream::SetDimensions>("setDimensions"),
                         InstanceMethod<&CoreGraphicsStream::GetBufferPoolStats>("getBufferPoolStats"),
                     });
}

CoreGraphicsStream::CoreGraphicsStream(const Napi::CallbackInfo& info)
    : Napi::ObjectWrap<CoreGraphicsStream>(info), env_(info.Env()) {
  Napi::Env env = info.Env();
  CoreGraphicsOptions options;
  if (info.Length() > 0 && (info[0].IsObject() || info[0].IsFunction())) {
    Napi::Object o = info[0].As<Napi::Object>();
    // Unchecked conversions: a value of another type leaves a pending Node-API error and 0.
    read_option(o, "width", [&](Napi::Value v) { options.width = v.As<Napi::Number>().Int32Value(); });
    read_option(o, "height", [&](Napi::Value v) { options.height = v.As<Napi::Number>().Int32Value(); });
    read_option(o, "frameRate", [&](Napi::Value v) { options.frame_rate = v.As<Napi::Number>().Int32Value(); });
    read_option(o, "windowId", [&](Napi::Value v) { options.window_id = v.As<Napi::Number>().Uint32Value(); });
    read_option(o, "displayId", [&](Napi::Value v) { options.display_id = v.As<Napi::Number>().Uint32Value(); });
    read_option(o, "excludePid", [&](Napi::Value v) {
      options.exclude_pid = v.IsNumber() ? v.As<Napi::Number>().Int32Value() : 0;
    });
    read_option(o, "showCursor", [&](Napi::Value v) { options.show_cursor = v.As<Napi::Boolean>().Value(); });
    read_option(o, "pixelFormat", [&](Napi::Value v) { options.pixel_format = v.As<Napi::Number>().Int32Value(); });
    onStart_ = callback_option(env, o, "onStart", "CoreGraphicsOnStart");
    onStop_ = callback_option(env, o, "onStop", "CoreGraphicsOnStop");
    onFrame_ = callback_option(env, o, "onFrame", "CoreGraphicsOnFrame");
    onStatus_ = callback_option(env, o, "onStatus", "CoreGraphicsOnStatus");
    onError_ = callback_option(env, o, "onError", "CoreGraphicsOnError");
  }
  options.on_start = onStart_;
  options.on_stop = onStop_;
  options.on_frame = onFrame_;
  options.on_status = onStatus_;
  options.on_error = onError_;
  if (onStop_) onStop_->unrefAfterStop(true);
  keepLoopAlive(false);

  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: About to create CoreGraphicsDelegate");
  CG_DEBUG_FPRINTF(stderr,
                   "CoreGraphics: Options: width=%d, height=%d, frame_rate=%d, pixel_format=%d, window_id=%u, "
                   "show_cursor=%d",
                   options.width, options.height, options.frame_rate, options.pixel_format, options.window_id,
                   options.show_cursor ? 1 : 0);
  if (env.IsExceptionPending()) return;  // the wrapper destroys this instance and `new` throws
  delegate_ = CoreGraphicsDelegate::initWithOptions(options);
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CoreGraphicsDelegate created: %p", static_cast<void*>(delegate_.get()));
  cleanupHookAdded_ = napi_add_env_cleanup_hook(env, OnEnvironmentEnd, this) == napi_ok;
}

CoreGraphicsStream::~CoreGraphicsStream() {
  if (cleanupHookAdded_) napi_remove_env_cleanup_hook(env_, OnEnvironmentEnd, this);
  if (delegate_) {
    delegate_->teardown();
    delegate_.reset();
  }
  // Once this stream's environment has ended, Node-API has ended its thread-safe functions itself.
  // Another environment's end (a Worker's) does not stop this one's functions from being released.
  if (environmentEnded_) return;
  for (auto* handle : {onStart_, onStop_, onFrame_, onStatus_, onError_})
    if (handle) handle->release();
}

void CoreGraphicsStream::keepLoopAlive(bool capturing) {
  Napi::Env env(env_);
  for (auto* handle : {onStart_, onFrame_, onStatus_, onError_})
    if (handle) handle->setKeepsLoopAlive(env, capturing);
  // onStop keeps the loop until its call has run (it gives up its hold then itself).
  if (onStop_ && capturing) onStop_->setKeepsLoopAlive(env, true);
}

void CoreGraphicsStream::OnEnvironmentEnd(void* data) {
  auto* self = static_cast<CoreGraphicsStream*>(data);
  self->cleanupHookAdded_ = false;
  self->environmentEnded_ = true;
  env_torn_down = true;
  // Nothing may run or be queued for this environment any more: the timers stop (waiting for a
  // frame in progress) and the cursor sampling ends.
  if (self->delegate_) self->delegate_->teardown();
}

Napi::Value CoreGraphicsStream::Start(const Napi::CallbackInfo& info) {
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Start method called from JavaScript");
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Info length: %d", static_cast<int>(info.Length()));
  if (info.Length() >= 3) {
    const int32_t width = info[0].As<Napi::Number>().Int32Value();
    const int32_t height = info[1].As<Napi::Number>().Int32Value();
    const int32_t frameRate = info[2].As<Napi::Number>().Int32Value();
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Parameters - width=%d, height=%d, frameRate=%d", width, height, frameRate);
    if (delegate_) delegate_->setFrameRate(frameRate);
  }
  if (!delegate_) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Start method called but delegate_ is null!");
    return info.Env().Undefined();
  }
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Start method called, starting capture");
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Delegate exists: %p", static_cast<void*>(delegate_.get()));
  guard_framework_call("startCapture", [] {}, [&] { delegate_->startCapture(); });
  keepLoopAlive(delegate_->isCapturing());
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: startCapture call completed");
  return info.Env().Undefined();
}

Napi::Value CoreGraphicsStream::Stop(const Napi::CallbackInfo& info) {
  if (delegate_) {
    const bool wasCapturing = delegate_->isCapturing();
    delegate_->stopCapture();
    if (wasCapturing) keepLoopAlive(false);
  }
  return info.Env().Undefined();
}

Napi::Value CoreGraphicsStream::SetFrameRate(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    Napi::TypeError::New(env, "Expected frame rate number").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  if (delegate_) delegate_->setFrameRate(info[0].As<Napi::Number>().Int32Value());
  return env.Undefined();
}

Napi::Value CoreGraphicsStream::SetPixelFormat(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    Napi::TypeError::New(env, "Expected pixel format number").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  const int32_t format = info[0].As<Napi::Number>().Int32Value();
  if (format != 0 && format != 1) {
    Napi::TypeError::New(env, "Invalid pixel format. Only 0 (RGBA) and 1 (BGRA) are supported")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  if (delegate_) delegate_->setPixelFormat(format);
  return env.Undefined();
}

Napi::Value CoreGraphicsStream::SetDimensions(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsNumber() || !info[1].IsNumber()) {
    Napi::TypeError::New(env, "Expected width and height numbers").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  const int32_t width = info[0].As<Napi::Number>().Int32Value();
  const int32_t height = info[1].As<Napi::Number>().Int32Value();
  if (width <= 0 || height <= 0) {
    Napi::TypeError::New(env, "Width and height must be positive").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  if (delegate_) delegate_->setDimensions(width, height);
  return env.Undefined();
}

Napi::Value CoreGraphicsStream::GetBufferPoolStats(const Napi::CallbackInfo& info) {
  info.This().As<Napi::Object>().Set("bufferPoolStats", BufferPoolStatsObject(info.Env()));
  return info.Env().Undefined();
}
