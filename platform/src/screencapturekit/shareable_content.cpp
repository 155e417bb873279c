// SCShareableContent over the window server and the permissions area.
#include <atomic>

#include "macsim/accessibility.h"
#include "macsim/dispatch.h"
#include "macsim/faults.h"
#include "macsim/screencapturekit.h"
#include "macsim/world.h"

namespace {
std::atomic<int> g_requests{0};
const bool g_reset_registered = macsim::world().addResetHook("shareable content", [] { g_requests = 0; });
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
    auto content = std::make_shared<SCShareableContent>();
    for (const auto& d : macsim::window_server().displays())
      if (d.online) content->displays.push_back({d.id, d.bounds});
    for (const auto& w : macsim::window_server().windows()) content->windows.push_back({w.id, w.bounds, w.onScreen});
    handler(content, std::nullopt);
  });
}

namespace macsim {
int shareable_content_requests() { return g_requests; }
}  // namespace macsim
