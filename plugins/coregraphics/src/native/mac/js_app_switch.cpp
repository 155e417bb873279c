// startAppSwitchingPrevention / stopAppSwitchingPrevention over the one event tap of the process.
#include "app_switch_tap.h"
#include "js_exports.h"
#include "node_support/environment_cleanup.h"

Napi::Value StartAppSwitchingPrevention(const Napi::CallbackInfo& info) {
  // The tap is fed through the run loop of the thread that starts it, so it ends with that
  // thread's environment (a Worker's), not with the process.
  if (!node_support::AddEnvironmentCleanupOnce(info.Env(), StopAppSwitchTapStartedOnThisThread)) return Napi::Value();
  return Napi::Boolean::New(info.Env(), StartAppSwitchTap());
}

Napi::Value StopAppSwitchingPrevention(const Napi::CallbackInfo& info) {
  StopAppSwitchTap();
  return info.Env().Undefined();
}
