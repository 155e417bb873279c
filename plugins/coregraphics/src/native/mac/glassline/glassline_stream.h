// Stream: the JavaScript class (exported as GlassLine) that owns one capture session. Capture
// starts in the constructor; stop() and setFrameRate() hand their work to the session's queue.
#pragma once

#include <napi.h>

#include <memory>

#include "js_session_callbacks.h"
#include "stream_delegate.h"

class Stream : public Napi::ObjectWrap<Stream> {
 public:
  static void Initialize(Napi::Env env, Napi::Object exports);

  explicit Stream(const Napi::CallbackInfo& info);
  ~Stream() override;

 private:
  Napi::Value Stop(const Napi::CallbackInfo& info);
  void StopSession();
  Napi::Value SetFrameRate(const Napi::CallbackInfo& info);

  // The stream's handles, taken from it (the session keeps its own copies).
  struct Callbacks {
    StartCallback onStart;
    StopCallback onStop;
    FrameCallback onFrame;
  };
  Callbacks TakeCallbacks();

  // Held weakly: the session keeps itself alive until its stop has run.
  std::weak_ptr<StreamDelegate> session_;
  StartCallback on_start_;
  StopCallback on_stop_;
  FrameCallback on_frame_;
  std::shared_ptr<FrameBufferState> frameBuffer_;
};
