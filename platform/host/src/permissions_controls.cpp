// host.permissions: the privacy permissions of the process.
//   set({ accessibility, screenRecording })  keys left out keep their value
//   get() -> { accessibility, screenRecording, accessibilityPrompts, accessibilitySilentChecks,
//              screenRecordingRequests }
#include "controls.h"
#include "macsim/accessibility.h"

namespace {

Napi::Value set(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return macsim_host::throw_type_error(env, "permissions must be an object");
  Napi::Object options = info[0].As<Napi::Object>();
  auto& permissions = macsim::permissions();
  if (!options.Get("accessibility").IsUndefined()) permissions.setAccessibility(options.Get("accessibility").ToBoolean());
  if (!options.Get("screenRecording").IsUndefined())
    permissions.setScreenRecording(options.Get("screenRecording").ToBoolean());
  return env.Undefined();
}

Napi::Value get(const Napi::CallbackInfo& info) {
  const auto& permissions = macsim::permissions();
  Napi::Object result = Napi::Object::New(info.Env());
  result.Set("accessibility", permissions.accessibility());
  result.Set("screenRecording", permissions.screenRecording());
  result.Set("accessibilityPrompts", permissions.accessibilityPrompts());
  result.Set("accessibilitySilentChecks", permissions.accessibilitySilentChecks());
  result.Set("screenRecordingRequests", permissions.screenRecordingRequests());
  return result;
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("set", Napi::Function::New(env, set));
  target.Set("get", Napi::Function::New(env, get));
}

const bool g_registered = macsim_host::register_controls("permissions", install);

}  // namespace
