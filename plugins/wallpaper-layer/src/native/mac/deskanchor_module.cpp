// deskanchor's entry points: the module entry that fills the exports and the Node-API version.
// The decode and capture jobs run the addon's code on the platform's queues after the call has
// returned, possibly after the environment that started them has ended: the addon stays mapped.
#include <napi.h>

#include "js_exports.h"
#include "node_support/exported_functions.h"

namespace deskanchor {
namespace {

constexpr int32_t kNodeApiVersion = 8;

// Registration order is the order the host sees.
constexpr node_support::ExportedFunction kExports[] = {
    {"attachToDesktop", AttachToDesktop},
    {"detachFromDesktop", DetachFromDesktop},
    {"isOccluded", IsOccluded},
    {"isForegroundFullscreen", IsForegroundFullscreen},
    {"getDesktopWallpapers", GetDesktopWallpapers},
    {"decodeWallpaperStillAsync", DecodeWallpaperStillAsync},
    {"captureWallpaperAsync", CaptureWallpaperAsync},
};

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  node_support::SetExportedFunctions(env, exports, kExports);
  return exports;
}

}  // namespace
}  // namespace deskanchor

extern "C" {

__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, deskanchor::Init);
}

__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() {
  return deskanchor::kNodeApiVersion;
}

}
