// hasScreenRecordingPermission, requestScreenRecordingAccess, focusWindow, captureTargetExists.
#include <string>

#include "capture_targets.h"
#include "js_exports.h"
#include "node_support/throw_error.h"
#include "window_focus.h"

Napi::Value HasScreenRecordingPermission(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), ScreenRecordingPermitted());
}

Napi::Value RequestScreenRecordingAccess(const Napi::CallbackInfo& info) {
  AskForScreenRecording();
  return info.Env().Undefined();
}

Napi::Value FocusWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    node_support::ThrowTypeError(env, "Expected window ID as number");
    return env.Undefined();
  }
  const std::optional<bool> focused = FocusApplicationOfWindow(info[0].As<Napi::Number>().Int32Value());
  if (!focused) return env.Null();
  return Napi::Boolean::New(env, *focused);
}

Napi::Value CaptureTargetExists(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsString() || !info[1].IsNumber()) return Napi::Boolean::New(env, true);
  const std::string kind = info[0].As<Napi::String>().Utf8Value();
  const uint32_t id = info[1].As<Napi::Number>().Uint32Value();
  return Napi::Boolean::New(env, CaptureTargetStillExists(kind, id));
}
