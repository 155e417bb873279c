// glassline's module entry: the exports, the environment cleanup hook and setGlobalShutdownFlag.
#include <napi.h>

#include <cstdio>

#include "glassline_state.h"
#include "glassline_stream.h"
#include "macsim/coregraphics.h"
#include "node_support/environment_cleanup.h"
#include "node_support/exported_functions.h"
#include "node_support/throw_error.h"

namespace {

void EnvironmentCleanup() { env_torn_down = true; }

Napi::Value SetGlobalShutdownFlag(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() > 0 && info[0].IsBoolean()) {
    const bool value = info[0].As<Napi::Boolean>().Value();
    global_shutdown_flag = value;
    fprintf(stderr, "Global shutdown flag set to: %s\n", value ? "true" : "false");
  } else {
    node_support::ThrowTypeError(env, "Boolean expected for shutdown flag");
  }
  return env.Undefined();
}

constexpr node_support::ExportedFunction kExports[] = {{"setGlobalShutdownFlag", SetGlobalShutdownFlag}};

Napi::Object InitAll(Napi::Env env, Napi::Object exports) {
  (void)CGMainDisplayID();
  // A property that cannot be set leaves its Error pending; initialisation goes on.
  Stream::Initialize(env, exports);
  node_support::AddEnvironmentCleanupOnce(env, EnvironmentCleanup);
  exports.Set("isSupported", Napi::Boolean::New(env, true));
  node_support::SetExportedFunctions(env, exports, kExports);
  return exports;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, InitAll);
}
__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() { return 8; }
}
