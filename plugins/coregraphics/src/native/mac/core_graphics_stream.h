// CoreGraphicsStream: the JavaScript class that owns one capture engine and its five callbacks.
#pragma once

#include <napi.h>

#include <memory>

#include "core_graphics_delegate.h"
#include "js_callback.h"

class CoreGraphicsStream : public Napi::ObjectWrap<CoreGraphicsStream> {
 public:
  static Napi::Function Define(Napi::Env env);
  explicit CoreGraphicsStream(const Napi::CallbackInfo& info);
  ~CoreGraphicsStream() override;

 private:
  Napi::Value Start(const Napi::CallbackInfo& info);
  Napi::Value Stop(const Napi::CallbackInfo& info);
  Napi::Value SetFrameRate(const Napi::CallbackInfo& info);
  Napi::Value SetPixelFormat(const Napi::CallbackInfo& info);
  Napi::Value SetDimensions(const Napi::CallbackInfo& info);
  Napi::Value GetBufferPoolStats(const Napi::CallbackInfo& info);

  // Runs before the thread-safe functions' own cleanup at the end of the environment (hooks run in
  // reverse order of registration), so that no capture thread queues a call into a freed one.
  static void OnEnvironmentEnd(void* stream);

  std::shared_ptr<CoreGraphicsDelegate> delegate_;
  // Owned by their thread-safe functions (see JsCallback); released here once.
  JsCallback* onStart_ = nullptr;
  JsCallback* onStop_ = nullptr;
  JsCallback* onFrame_ = nullptr;
  JsCallback* onStatus_ = nullptr;
  JsCallback* onError_ = nullptr;
  // Idle streams let the event loop end: the callbacks hold it only while capturing.
  void keepLoopAlive(bool capturing);
  napi_env env_ = nullptr;
  bool cleanupHookAdded_ = false;
  bool environmentEnded_ = false;
};

// The statistics object of globalBufferPool: activePools, totalAllocated, totalPooled, totalReused.
Napi::Object BufferPoolStatsObject(Napi::Env env);
