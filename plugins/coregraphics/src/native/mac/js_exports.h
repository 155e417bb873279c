// The native functions behind framepump's module functions (the stream class is
// core_graphics_stream.h); each converts its arguments and calls the engine.
#pragma once

#include <napi.h>

Napi::Value HasScreenRecordingPermission(const Napi::CallbackInfo& info);
Napi::Value RequestScreenRecordingAccess(const Napi::CallbackInfo& info);
Napi::Value FocusWindow(const Napi::CallbackInfo& info);
Napi::Value CaptureTargetExists(const Napi::CallbackInfo& info);
Napi::Value IsWindowOnActiveSpace(const Napi::CallbackInfo& info);
Napi::Value SubscribeToSpaceChanges(const Napi::CallbackInfo& info);
Napi::Value StartAppSwitchingPrevention(const Napi::CallbackInfo& info);
Napi::Value StopAppSwitchingPrevention(const Napi::CallbackInfo& info);
