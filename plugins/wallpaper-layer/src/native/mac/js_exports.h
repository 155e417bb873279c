// The native functions behind deskanchor's exports.
#pragma once

#include <napi.h>

#include <memory>

#include "macsim/appkit.h"

namespace deskanchor {

Napi::Value AttachToDesktop(const Napi::CallbackInfo& info);
Napi::Value DetachFromDesktop(const Napi::CallbackInfo& info);
Napi::Value IsOccluded(const Napi::CallbackInfo& info);
Napi::Value IsForegroundFullscreen(const Napi::CallbackInfo& info);
Napi::Value GetDesktopWallpapers(const Napi::CallbackInfo& info);
Napi::Value DecodeWallpaperStillAsync(const Napi::CallbackInfo& info);
Napi::Value CaptureWallpaperAsync(const Napi::CallbackInfo& info);

// The host window behind a native window handle (a Buffer of at least 8 bytes holding an NSView
// pointer), or nullptr. Raises a JavaScript Error only when asking whether the value is a Buffer
// fails.
std::shared_ptr<NSWindow> WindowFromHandle(napi_env env, napi_value value);

}  // namespace deskanchor
