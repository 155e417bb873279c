// framepump's module entry: the exports, the environment cleanup hook and the process-wide functions
// setGlobalShutdownFlag and getBufferPoolStats.
#include <napi.h>

#include <utility>

#include "core_graphics_stream.h"
#include "framepump_state.h"
#include "js_exports.h"
#include "node_support/environment_cleanup.h"

namespace {

void EnvironmentCleanup() { env_torn_down = true; }

Napi::Value SetGlobalShutdownFlag(const Napi::CallbackInfo& info) {
  if (info.Length() > 0 && info[0].IsBoolean()) {
    const bool value = info[0].As<Napi::Boolean>().Value();
    global_shutdown_flag = value;
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Global shutdown flag set to %s", value ? "true" : "false");
  }
  return info.Env().Undefined();
}

Napi::Value GetBufferPoolStats(const Napi::CallbackInfo& info) { return BufferPoolStatsObject(info.Env()); }

// Set in this order, each without a function name (as the host has always seen them).
constexpr std::pair<const char*, Napi::Function::Callback> kExports[] = {
    {"hasScreenRecordingPermission", HasScreenRecordingPermission},
    {"requestScreenRecordingAccess", RequestScreenRecordingAccess},
    {"setGlobalShutdownFlag", SetGlobalShutdownFlag},
    {"getBufferPoolStats", GetBufferPoolStats},
    {"focusWindow", FocusWindow},
    {"captureTargetExists", CaptureTargetExists},
    {"isWindowOnActiveSpace", IsWindowOnActiveSpace},
    {"subscribeToSpaceChanges", SubscribeToSpaceChanges},
    {"startAppSwitchingPrevention", StartAppSwitchingPrevention},
    {"stopAppSwitchingPrevention", StopAppSwitchingPrevention},
};

// A property that cannot be set leaves a pending Error; initialisation goes on with the next one.
Napi::Object Init(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor = CoreGraphicsStream::Define(env);
  env.SetInstanceData(new Napi::FunctionReference(Napi::Persistent(constructor)));
  exports.Set("CoreGraphicsStream", constructor);

  node_support::AddEnvironmentCleanupOnce(env, EnvironmentCleanup);

  exports.Set("isSupported", Napi::Boolean::New(env, true));
  for (const auto& [name, callback] : kExports) exports.Set(name, Napi::Function::New(env, callback));
  return exports;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, Init);
}
__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() { return 8; }
}
