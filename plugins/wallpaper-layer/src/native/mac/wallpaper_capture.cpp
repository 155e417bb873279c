#include "wallpaper_capture.h"

#include <dlfcn.h>

#include <cmath>
#include <mutex>

#include "macsim/appkit_screen.h"
#include "macsim/dispatch.h"
#include "macsim/process_info.h"
#include "macsim/screencapturekit.h"

namespace deskanchor {
namespace {

using WindowListImageFunction = CGImageRef (*)(CGRect, CGWindowListOption, CGWindowID, CGWindowImageOption);

dispatch_queue_t utility_queue() { return dispatch_get_global_queue(QOS_CLASS_UTILITY, 0); }

// Looked up by name once per process. Addons are loaded with local symbols, so the lookup goes
// through the handle of the library that provides the platform's frameworks.
WindowListImageFunction window_list_image_function() {
  static std::once_flag looked_up;
  static WindowListImageFunction function = nullptr;
  std::call_once(looked_up, [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&CGPreflightScreenCaptureAccess), &info) || !info.dli_fname) return;
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    function = reinterpret_cast<WindowListImageFunction>(dlsym(library, "CGWindowListCreateImage"));
    // The handle stays open: the library is in use for the life of the process anyway.
  });
  return function;
}

std::unique_ptr<Capture> make_capture(CGImageRef image, const char* source, const CaptureRect& rect) {
  if (!image) return nullptr;
  const macsim::CFRef<CGImageRef> owned = macsim::CFRef<CGImageRef>::adopt(image);
  if (CGImageGetWidth(image) < 2) return nullptr;
  auto bytes = EncodeJpeg(image);
  if (!bytes) return nullptr;
  return std::make_unique<Capture>(Capture{source, rect.x, rect.y, rect.width, rect.height, std::move(*bytes)});
}

void capture_below_window(const CaptureJob& job, const CaptureDelivery& deliver) {
  CGImageRef image = nullptr;
  if (const auto function = window_list_image_function(); function && job.windowNumber != 0) {
    image = function(CGRectMake(job.rect.x, job.rect.y, job.rect.width, job.rect.height),
                     kCGWindowListOptionOnScreenBelowWindow, job.windowNumber, kCGWindowImageDefault);
  }
  deliver(make_capture(image, kSourceBelowWindow, job.rect));
}

void submit_below_window(CaptureJob job, CaptureDelivery deliver) {
  dispatch_async(utility_queue(), [job, deliver = std::move(deliver)] { capture_below_window(job, deliver); });
}

double intersection_area(CGRect a, const CaptureRect& r) {
  const CGRect part = CGRectIntersection(a, CGRectMake(r.x, r.y, r.width, r.height));
  return CGRectIsNull(part) ? 0 : part.size.width * part.size.height;
}

void take_screenshot(const CaptureJob& job, const SCWindowInfo& window, CaptureDelivery deliver) {
  auto filter = SCContentFilter::initWithDesktopIndependentWindow(window);
  auto configuration = SCStreamConfiguration::init();
  if (!filter || !configuration) return submit_below_window(job, std::move(deliver));
  configuration->width = static_cast<size_t>(std::round(window.frame.size.width * job.scale));
  configuration->height = static_cast<size_t>(std::round(window.frame.size.height * job.scale));
  configuration->showsCursor = false;
  SCScreenshotManager::captureImageWithFilter(
      filter, configuration, [job, deliver = std::move(deliver)](CGImageRef image, std::optional<macsim::NSError>) {
        if (!image) return submit_below_window(job, deliver);
        CGImageRef kept = CGImageRetain(image);
        dispatch_async(utility_queue(), [job, deliver, kept] {
          deliver(make_capture(kept, kSourceScreenCaptureKit, job.rect));
        });
      });
}

}  // namespace

std::optional<CaptureJob> PrepareCapture(const NSWindow& window) {
  const auto screens = NSScreen::screens();
  if (screens.empty()) return std::nullopt;
  auto chosen = window.screen();
  if (!chosen) chosen = screens.front();
  const NSRect primary = screens.front()->frame();
  const NSRect frame = chosen->frame();
  CaptureJob job;
  job.rect = CaptureRect{frame.origin.x, (primary.origin.y + primary.size.height) - (frame.origin.y + frame.size.height),
                         frame.size.width, frame.size.height};
  job.scale = chosen->backingScaleFactor();
  job.windowNumber = window.windowNumber();
  const bool permitted = CGPreflightScreenCaptureAccess();
  job.useScreenCaptureKit = permitted && NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({kScreenshotMinimumMacOS, 0, 0});
  return job;
}

void StartCapture(const CaptureJob& job, CaptureDelivery deliver) {
  if (!job.useScreenCaptureKit) return submit_below_window(job, std::move(deliver));
  SCShareableContent::getShareableContentExcludingDesktopWindows(
      false, true, [job, deliver = std::move(deliver)](std::shared_ptr<SCShareableContent> content,
                                                       std::optional<macsim::NSError>) mutable {
        const SCWindowInfo* best = nullptr;
        double bestArea = 0;
        if (content) {
          for (const auto& w : content->windows) {
            if (!w.owningApplication || w.owningApplication->bundleIdentifier != kWallpaperAgentBundle) continue;
            const double area = intersection_area(w.frame, job.rect);
            if (area > bestArea) bestArea = area, best = &w;
          }
        }
        if (!best) return submit_below_window(job, std::move(deliver));
        take_screenshot(job, *best, std::move(deliver));
      });
}

}  // namespace deskanchor
