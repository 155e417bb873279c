// pointerscope's entry points: the module entry that fills the exports and the Node-API version.
// The addon keeps no per-environment state and registers no environment cleanup hook.
#include <napi.h>

#include "js_exports.h"
#include "node_support/exported_functions.h"

namespace pointerscope {
namespace {

constexpr int32_t kNodeApiVersion = 8;

// Registration order is the order the host sees.
constexpr node_support::ExportedFunction kExports[] = {
    {"hasAccessibilityPermissions", HasAccessibilityPermissions},
    {"checkAccessibilityPermissionsSilently", CheckAccessibilityPermissionsSilently},
    {"requestAccessibilityPermissions", RequestAccessibilityPermissions},
    {"getCurrentCursorType", GetCurrentCursorType},
    {"getCurrentCursorTypeWithHash", GetCurrentCursorTypeWithHash},
    {"getCurrentCursorClassName", GetCurrentCursorClassName},
    {"getCurrentCursorInfo", GetCurrentCursorInfo},
    {"getCurrentCursorImage", GetCurrentCursorImage},
};

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  node_support::SetExportedFunctions(env, exports, kExports);
  return exports;
}

}  // namespace
}  // namespace pointerscope

extern "C" {

__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, pointerscope::Init);
}

__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() {
  return pointerscope::kNodeApiVersion;
}

}
