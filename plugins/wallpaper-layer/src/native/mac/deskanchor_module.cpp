// deskanchor's entry points: the module entry that fills the exports and the Node-API version.
#include <napi.h>

#include "js_exports.h"
#include "node_support/throw_error.h"

namespace deskanchor {
namespace {

constexpr int32_t kNodeApiVersion = 8;

struct Export {
  const char* name;
  napi_callback function;
};

template <Napi::Value (*function)(const Napi::CallbackInfo&)>
napi_value Call(napi_env env, napi_callback_info info) {
  Napi::CallbackInfo callback(env, info);
  Napi::Value result = function(callback);
  return result.IsEmpty() ? nullptr : static_cast<napi_value>(result);
}

// The order the host sees.
constexpr Export kExports[] = {
    {"attachToDesktop", Call<AttachToDesktop>},
    {"detachFromDesktop", Call<DetachFromDesktop>},
    {"isOccluded", Call<IsOccluded>},
    {"isForegroundFullscreen", Call<IsForegroundFullscreen>},
    {"getDesktopWallpapers", Call<GetDesktopWallpapers>},
    {"decodeWallpaperStillAsync", Call<DecodeWallpaperStillAsync>},
    {"captureWallpaperAsync", Call<CaptureWallpaperAsync>},
};

napi_value Init(napi_env env, napi_value exports) {
  for (const Export& entry : kExports) {
    // A property that cannot be made or set leaves its Error pending; the next one is still tried.
    napi_value function;
    if (!node_support::Check(env, napi_create_function(env, entry.name, NAPI_AUTO_LENGTH, entry.function, nullptr, &function)))
      continue;
    node_support::Check(env, napi_set_named_property(env, exports, entry.name, function));
  }
  return exports;
}

}  // namespace
}  // namespace deskanchor

extern "C" {

__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return deskanchor::Init(env, exports);
}

__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() {
  return deskanchor::kNodeApiVersion;
}

}
