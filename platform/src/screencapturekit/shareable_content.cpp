// SCShareableContent over the window server, the running applications and the permissions area.
#include <atomic>

#include <cmath>
#include <map>

#include "macsim/accessibility.h"
#include "macsim/appkit_workspace.h"
#include "macsim/dispatch.h"
#include "macsim/faults.h"
#include "macsim/screencapturekit.h"
#include "macsim/world.h"

namespace {
std::atomic<int> g_requests{0};
const bool g_reset_registered = macsim::world().addResetHook("shareable content", [] { g_requests = 0; });
constexpr const char* kDeclined = "The user declined TCCs for application, window, display capture";

// What the window server shows now: displays online, windows with their owning applications, and
// every application that is running or owns a window.
std::shared_ptr<SCShareableContent> current_content(bool excludeDesktopWindows, bool onScreenWindowsOnly) {
  auto content = std::make_shared<SCShareableContent>();
  for (const auto& d : macsim::window_server().displays())
    if (d.online)
      content->displays.push_back({d.id, d.bounds, static_cast<int32_t>(std::lround(d.bounds.size.width)),
                                   static_cast<int32_t>(std::lround(d.bounds.size.height))});
  std::map<pid_t, SCRunningApplication> apps;
  for (const auto& a : macsim::applications().list())
    apps[a.pid] = {a.pid, a.bundleIdentifier.value_or(""), a.localizedName.value_or("")};
  for (const auto& w : macsim::window_server().windows()) {
    auto [it, added] = apps.try_emplace(w.pid, SCRunningApplication{w.pid, "", w.owner});
    if (!added && it->second.applicationName.empty()) it->second.applicationName = w.owner;
  }
  for (const auto& w : macsim::window_server().windows()) {
    if ((excludeDesktopWindows && w.desktopElement) || (onScreenWindowsOnly && !w.onScreen)) continue;
    content->windows.push_back({w.id, w.bounds, w.onScreen, apps[w.pid]});
  }
  for (const auto& [pid, app] : apps) content->applications.push_back(app);
  return content;
}

}  // namespace

void SCShareableContent::getShareableContentWithCompletionHandler(
    std::function<void(std::shared_ptr<SCShareableContent>, std::optional<std::string>)> handler) {
  ++g_requests;
  macsim::permissions().recordScreenRecordingRequest();
  const bool failed = macsim::fault_point("SCShareableContent.getShareableContent").is_null();
  dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [handler = std::move(handler), failed] {
    if (!handler) return;
    if (failed || !macsim::permissions().screenRecording()) {
      handler(nullptr, std::string("The user declined TCCs for application, window, display capture"));
      return;
    }
    handler(current_content(false, false), std::nullopt);
  });
}

void SCShareableContent::getShareableContentExcludingDesktopWindows(
    bool excludeDesktopWindows, bool onScreenWindowsOnly,
    std::function<void(std::shared_ptr<SCShareableContent>, std::optional<macsim::NSError>)> handler) {
  ++g_requests;
  macsim::permissions().recordScreenRecordingRequest();
  // The fault point runs on the framework's queue, so that a hold fault holds the answer, not the caller.
  dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0),
                 [handler = std::move(handler), excludeDesktopWindows, onScreenWindowsOnly] {
                   const auto fault = macsim::fault_point("SCShareableContent.getShareableContent");
                   if (!handler) return;
                   if (fault.is_status()) {
                     handler(nullptr, macsim::NSError(SCStreamErrorDomain, fault.status(),
                                                      {{macsim::NSLocalizedDescriptionKey, "Shareable content failed"}}));
                     return;
                   }
                   if (fault.is_null() || !macsim::permissions().screenRecording()) {
                     handler(nullptr, macsim::NSError(SCStreamErrorDomain, SCStreamErrorUserDeclined,
                                                      {{macsim::NSLocalizedDescriptionKey, kDeclined}}));
                     return;
                   }
                   handler(current_content(excludeDesktopWindows, onScreenWindowsOnly), std::nullopt);
                 });
}

namespace macsim {
int shareable_content_requests() { return g_requests; }
}  // namespace macsim
