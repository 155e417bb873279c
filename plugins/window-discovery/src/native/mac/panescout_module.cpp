// panescout's entry points: the module entry that fills the exports and the Node-API version.
#include <napi.h>

#include "js_exports.h"
#include "node_support/exported_functions.h"
#include "node_support/environment_cleanup.h"
#include "watchers_cleanup.h"

namespace panescout {
namespace {

constexpr int32_t kNodeApiVersion = 8;

// Registration order is the order the host sees.
constexpr node_support::ExportedFunction kExports[] = {
    {"__testFloodAudioProcessChanges", __testFloodAudioProcessChanges},
    {"__testUnrefAudioCallback", __testUnrefAudioCallback},
    {"__testEnqueueAudioBurst", __testEnqueueAudioBurst},
    {"getWindowFrameBounds", GetWindowFrameBounds},
    {"getAllWindowFrameBounds", GetAllWindowFrameBounds},
    {"getWindowUIFrames", GetWindowUIFrames},
    {"setEventCallback", setEventCallback},
    {"startObservingPID", startObservingPID},
    {"stopObservingPID", stopObservingPID},
    {"startGlobalFocusObserver", startGlobalFocusObserver},
    {"stopGlobalFocusObserver", stopGlobalFocusObserver},
    {"getAllWindows", GetAllWindows},
    {"getActiveWindow", GetActiveWindow},
    {"focusWindow", FocusWindow},
    {"minimizeWindow", MinimizeWindow},
    {"maximizeWindow", MaximizeWindow},
    {"isMenuOrPopupActive", IsMenuOrPopupActive},
    {"watchCallAppTitles", WatchCallAppTitles},
    {"stopWatchingCallAppTitles", StopWatchingCallAppTitles},
    {"getCallAppWindowTitles", GetCallAppWindowTitles},
    {"watchAudioProcesses", WatchAudioProcesses},
    {"stopWatchingAudioProcesses", StopWatchingAudioProcesses},
    {"getRunningAudioProcesses", GetRunningAudioProcesses},
};

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  node_support::AddEnvironmentCleanupOnce(env, StopAllWatchers);
  node_support::SetExportedFunctions(env, exports, kExports);
  return exports;
}

}  // namespace
}  // namespace panescout

extern "C" {

__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, panescout::Init);
}

__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() {
  return panescout::kNodeApiVersion;
}

}
