// Module functions around a capture: the screen-recording permission, focusing a window's
// application, whether a capture target still exists, and the active space.
#pragma once

#include <napi.h>

Napi::Value HasScreenRecordingPermission(const Napi::CallbackInfo& info);
Napi::Value RequestScreenRecordingAccess(const Napi::CallbackInfo& info);
Napi::Value FocusWindow(const Napi::CallbackInfo& info);
Napi::Value CaptureTargetExists(const Napi::CallbackInfo& info);
Napi::Value IsWindowOnActiveSpace(const Napi::CallbackInfo& info);
Napi::Value SubscribeToSpaceChanges(const Napi::CallbackInfo& info);
