// SCScreenshotManager: one rendered image of a window or a display, answered on a global queue.
#include <cmath>

#include "../coregraphics/cg_image.h"
#include "macsim/accessibility.h"
#include "macsim/faults.h"
#include "macsim/screencapturekit.h"

namespace {

std::optional<macsim::NSError> error_of(long code, const char* text) {
  return macsim::NSError(SCStreamErrorDomain, code, {{macsim::NSLocalizedDescriptionKey, text}});
}

// The content at the configuration's size; NULL when the content is not on screen.
CGImageRef render(const SCContentFilter& filter, const SCStreamConfiguration& configuration) {
  auto& server = macsim::window_server();
  CGRect area;
  std::vector<macsim::WindowSpec> windows;
  if (filter.kind() == SCContentFilter::Kind::window) {
    const auto window = server.window(filter.windowID());
    if (!window || !window->onScreen) return nullptr;
    area = window->bounds;
    windows.push_back(*window);
  } else {
    const auto display = server.display(filter.displayID());
    if (!display || !display->online) return nullptr;
    area = display->bounds;
    for (const auto& w : server.windows())
      if (w.onScreen) windows.push_back(w);
  }
  if (CGRectIsEmpty(area) || configuration.width == 0 || configuration.height == 0) return nullptr;
  const double scale = static_cast<double>(configuration.width) / area.size.width;
  return macsim::render_windows(area, scale, windows);
}

}  // namespace

void SCScreenshotManager::captureImageWithFilter(
    std::shared_ptr<SCContentFilter> filter, std::shared_ptr<SCStreamConfiguration> configuration,
    std::function<void(CGImageRef image, std::optional<macsim::NSError> error)> handler) {
  dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [filter = std::move(filter),
                                                                    configuration = std::move(configuration),
                                                                    handler = std::move(handler)] {
    const auto fault = macsim::fault_point("SCScreenshotManager.captureImageWithFilter");
    if (!handler) return;
    if (fault.is_status()) return handler(nullptr, error_of(fault.status(), "Screenshot failed"));
    if (fault.is_null()) return handler(nullptr, error_of(SCStreamErrorInternalError, "Screenshot failed"));
    if (!macsim::permissions().screenRecording())
      return handler(nullptr, error_of(SCStreamErrorUserDeclined, "The user declined TCCs for screen capture"));
    if (!filter || !configuration) return handler(nullptr, error_of(SCStreamErrorInvalidParameter, "Invalid parameter"));
    CGImageRef image = render(*filter, *configuration);
    if (!image) return handler(nullptr, error_of(SCStreamErrorNoCaptureSource, "No capture source"));
    handler(image, std::nullopt);
    CGImageRelease(image);
  });
}
