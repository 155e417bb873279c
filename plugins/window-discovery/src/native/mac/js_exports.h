// The native functions behind panescout's exports.
#pragma once

#include <napi.h>

namespace panescout {

Napi::Value GetWindowFrameBounds(const Napi::CallbackInfo& info);
Napi::Value GetAllWindowFrameBounds(const Napi::CallbackInfo& info);
Napi::Value GetAllWindows(const Napi::CallbackInfo& info);
Napi::Value GetActiveWindow(const Napi::CallbackInfo& info);
Napi::Value IsMenuOrPopupActive(const Napi::CallbackInfo& info);

Napi::Value GetWindowUIFrames(const Napi::CallbackInfo& info);
Napi::Value FocusWindow(const Napi::CallbackInfo& info);
Napi::Value MinimizeWindow(const Napi::CallbackInfo& info);
Napi::Value MaximizeWindow(const Napi::CallbackInfo& info);

// Accessibility window events; their native names are those of their exports.
Napi::Value setEventCallback(const Napi::CallbackInfo& info);
Napi::Value startObservingPID(const Napi::CallbackInfo& info);
Napi::Value stopObservingPID(const Napi::CallbackInfo& info);
Napi::Value startGlobalFocusObserver(const Napi::CallbackInfo& info);
Napi::Value stopGlobalFocusObserver(const Napi::CallbackInfo& info);

// Call-app title watching.
Napi::Value WatchCallAppTitles(const Napi::CallbackInfo& info);
Napi::Value StopWatchingCallAppTitles(const Napi::CallbackInfo& info);
Napi::Value GetCallAppWindowTitles(const Napi::CallbackInfo& info);

// Audio-process watching and its test hooks.
Napi::Value __testFloodAudioProcessChanges(const Napi::CallbackInfo& info);
Napi::Value __testUnrefAudioCallback(const Napi::CallbackInfo& info);
Napi::Value __testEnqueueAudioBurst(const Napi::CallbackInfo& info);
Napi::Value WatchAudioProcesses(const Napi::CallbackInfo& info);
Napi::Value StopWatchingAudioProcesses(const Napi::CallbackInfo& info);
Napi::Value GetRunningAudioProcesses(const Napi::CallbackInfo& info);

}  // namespace panescout
