#include "core_graphics_stream.h"

#include "framepump_state.h"
#include "framework_guard.h"
#include "node_support/option_reader.h"
#include "node_support/throw_error.h"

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

// The capture options, in their order. A key counts when the object has it (own or inherited); a
// value of another type leaves the Node-API conversion error pending (excludePid is taken only
// when it is a number). A read that throws (a getter, a Proxy trap) or a conversion that fails
// stops the reading with its exception pending.
void CoreGraphicsStream::readOptions(Napi::Env env, Napi::Value value, CoreGraphicsOptions& options) {
  node_support::OptionReader reader(env, value);
  reader.Int32("width", options.width);
  reader.Int32("height", options.height);
  reader.Int32("frameRate", options.frame_rate);
  reader.Uint32("windowId", options.window_id);
  reader.Uint32("displayId", options.display_id);
  if (auto pid = reader.Get("excludePid")) options.exclude_pid = pid->IsNumber() ? pid->As<Napi::Number>().Int32Value() : 0;
  reader.Boolean("showCursor", options.show_cursor);
  reader.Int32("pixelFormat", options.pixel_format);
  struct CallbackOption {
    const char* key;
    const char* resourceName;
    std::shared_ptr<JsCallback>* handle;
  };
  const CallbackOption callbacks[] = {{"onStart", "CoreGraphicsOnStart", &onStart_},
                                      {"onStop", "CoreGraphicsOnStop", &onStop_},
                                      {"onFrame", "CoreGraphicsOnFrame", &onFrame_},
                                      {"onStatus", "CoreGraphicsOnStatus", &onStatus_},
                                      {"onError", "CoreGraphicsOnError", &onError_}};
  for (const CallbackOption& callback : callbacks) {
    // Something that is not a function cannot be wrapped: its Node-API error is left pending.
    if (auto fn = reader.Get(callback.key)) *callback.handle = JsCallback::create(env, *fn, callback.resourceName);
  }
}

CoreGraphicsStream::CoreGraphicsStream(const Napi::CallbackInfo& info)
    : Napi::ObjectWrap<CoreGraphicsStream>(info), env_(info.Env()) {
  Napi::Env env = info.Env();
  CoreGraphicsOptions options;
  if (info.Length() > 0) readOptions(env, info[0], options);
  options.on_start = onStart_.get();
  options.on_stop = onStop_.get();
  options.on_frame = onFrame_.get();
  options.on_status = onStatus_.get();
  options.on_error = onError_.get();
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
  // Registered after the callbacks were made, so it runs before Node-API's own teardown of them
  // (hooks run in reverse order).
  cleanupHookAdded_ = napi_add_env_cleanup_hook(env, OnEnvironmentEnd, this) == napi_ok;
}

CoreGraphicsStream::~CoreGraphicsStream() {
  if (cleanupHookAdded_) napi_remove_env_cleanup_hook(env_, OnEnvironmentEnd, this);
  if (delegate_) {
    delegate_->teardown();
    delegate_.reset();
  }
  // Calls already queued still run. A callback torn down with its environment is closed already,
  // and releasing it does nothing.
  for (const auto& handle : {onStart_, onStop_, onFrame_, onStatus_, onError_})
    if (handle) handle->release();
}

void CoreGraphicsStream::keepLoopAlive(bool capturing) {
  for (const auto& handle : {onStart_, onFrame_, onStatus_, onError_})
    if (handle) handle->setKeepsLoopAlive(capturing);
  if (!onStop_) return;
  if (capturing)
    onStop_->setKeepsLoopAlive(true);
  else if (!onStop_->takeStopQueued())  // a queued stop call gives up the hold once it has run
    onStop_->setKeepsLoopAlive(false);
}

void CoreGraphicsStream::OnEnvironmentEnd(void* data) {
  auto* self = static_cast<CoreGraphicsStream*>(data);
  self->cleanupHookAdded_ = false;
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
    node_support::ThrowTypeError(env, "Expected frame rate number");
    return env.Undefined();
  }
  if (delegate_) delegate_->setFrameRate(info[0].As<Napi::Number>().Int32Value());
  return env.Undefined();
}

Napi::Value CoreGraphicsStream::SetPixelFormat(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    node_support::ThrowTypeError(env, "Expected pixel format number");
    return env.Undefined();
  }
  const int32_t format = info[0].As<Napi::Number>().Int32Value();
  if (format != 0 && format != 1) {
    node_support::ThrowTypeError(env, "Invalid pixel format. Only 0 (RGBA) and 1 (BGRA) are supported");
    return env.Undefined();
  }
  if (delegate_) delegate_->setPixelFormat(format);
  return env.Undefined();
}

Napi::Value CoreGraphicsStream::SetDimensions(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsNumber() || !info[1].IsNumber()) {
    node_support::ThrowTypeError(env, "Expected width and height numbers");
    return env.Undefined();
  }
  const int32_t width = info[0].As<Napi::Number>().Int32Value();
  const int32_t height = info[1].As<Napi::Number>().Int32Value();
  if (width <= 0 || height <= 0) {
    node_support::ThrowTypeError(env, "Width and height must be positive");
    return env.Undefined();
  }
  if (delegate_) delegate_->setDimensions(width, height);
  return env.Undefined();
}

Napi::Value CoreGraphicsStream::GetBufferPoolStats(const Napi::CallbackInfo& info) {
  info.This().As<Napi::Object>().Set("bufferPoolStats", BufferPoolStatsObject(info.Env()));
  return info.Env().Undefined();
}
