// The three permission exports.
#include "js_exports.h"
#include "js_guard.h"
#include "trust_check.h"

namespace pointerscope {

Napi::Value HasAccessibilityPermissions(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value { return Napi::Boolean::New(env, PromptingTrustCheck()); });
}

Napi::Value CheckAccessibilityPermissionsSilently(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value { return Napi::Boolean::New(env, SilentTrustCheck()); });
}

// The same prompting check as HasAccessibilityPermissions: the system decides whether to ask.
Napi::Value RequestAccessibilityPermissions(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value { return Napi::Boolean::New(env, PromptingTrustCheck()); });
}

}  // namespace pointerscope
