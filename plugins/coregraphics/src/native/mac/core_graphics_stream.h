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

  void readOptions(Napi::Env env, Napi::Value value, CoreGraphicsOptions& options);
  // Idle streams let the event loop end: the callbacks hold it only while capturing, and onStop
  // until the stop call it was given has run.
  void keepLoopAlive(bool capturing);
  // The stream's environment ends: the capture stops before Node-API tears the callbacks down.
  static void OnEnvironmentEnd(void* stream);

  std::shared_ptr<CoreGraphicsDelegate> delegate_;
  // The engine queues through these; released here once.
  std::shared_ptr<JsCallback> onStart_, onStop_, onFrame_, onStatus_, onError_;
  napi_env env_ = nullptr;
  bool cleanupHookAdded_ = false;
};

// The statistics object of globalBufferPool: activePools, totalAllocated, totalPooled, totalReused.
Napi::Object BufferPoolStatsObject(Napi::Env env);
