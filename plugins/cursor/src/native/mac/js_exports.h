// The native functions behind pointerscope's exports. Each ignores its arguments.
#pragma once

#include <napi.h>

namespace pointerscope {

Napi::Value HasAccessibilityPermissions(const Napi::CallbackInfo& info);
Napi::Value CheckAccessibilityPermissionsSilently(const Napi::CallbackInfo& info);
Napi::Value RequestAccessibilityPermissions(const Napi::CallbackInfo& info);
Napi::Value GetCurrentCursorType(const Napi::CallbackInfo& info);
Napi::Value GetCurrentCursorTypeWithHash(const Napi::CallbackInfo& info);
Napi::Value GetCurrentCursorClassName(const Napi::CallbackInfo& info);
Napi::Value GetCurrentCursorInfo(const Napi::CallbackInfo& info);
Napi::Value GetCurrentCursorImage(const Napi::CallbackInfo& info);

}  // namespace pointerscope
