// Window and display images. The window server keeps the last image of each window and display
// until something changes, as a compositor keeps its surfaces: repeated grabs of a still scene
// share one image instead of rendering it again.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "cg_image.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

using macsim::WindowSpec;

struct CachedImage {
  uint64_t generation;
  CGRect area;
  double scale;
  macsim::CFRef<CGImageRef> image;
};

struct ImageCache {
  std::mutex mutex;
  std::map<std::pair<int, uint32_t>, CachedImage> entries;  // (kind, id)
};

ImageCache& cache() {
  static auto* c = new ImageCache;  // leaked: capture queues may grab during process exit
  return *c;
}

enum Kind { kWindowImage = 0, kDisplayImage = 1 };

CGImageRef cached_render(Kind kind, uint32_t id, CGRect area, double scale, const std::vector<WindowSpec>& windows,
                         uint64_t generation) {
  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    auto it = c.entries.find({kind, id});
    if (it != c.entries.end() && it->second.generation == generation && CGRectEqualToRect(it->second.area, area) &&
        it->second.scale == scale)
      return CGImageRetain(it->second.image.get());
  }
  CGImageRef image = macsim::render_windows(area, scale, windows);
  if (!image) return nullptr;
  std::lock_guard lock(c.mutex);
  c.entries[{kind, id}] = CachedImage{generation, area, scale, macsim::CFRef<CGImageRef>::retain(image)};
  return image;
}

const bool g_reset_registered = macsim::world().addResetHook("window images", [] {
  std::lock_guard lock(cache().mutex);
  cache().entries.clear();
});

std::vector<WindowSpec> on_screen_windows() {
  auto all = macsim::window_server().windows();
  std::erase_if(all, [](const WindowSpec& w) { return !w.onScreen; });
  return all;
}

// What lies on screen behind a window: every on-screen window after it in the front-to-back list.
CGImageRef below_window_image(CGRect screenBounds, CGWindowID windowID, CGWindowImageOption imageOption) {
  if (CGRectIsNull(screenBounds) || CGRectIsEmpty(screenBounds)) return nullptr;
  auto& server = macsim::window_server();
  auto all = server.windows();
  auto self = std::find_if(all.begin(), all.end(), [&](const WindowSpec& w) { return w.id == windowID; });
  if (self == all.end()) return nullptr;
  std::vector<WindowSpec> below(self + 1, all.end());
  std::erase_if(below, [](const WindowSpec& w) { return !w.onScreen; });
  const double scale = (imageOption & kCGWindowImageBestResolution) ? server.scaleFor(screenBounds) : 1.0;
  return macsim::render_windows(screenBounds, scale, below);
}

}  // namespace

CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption, CGWindowID windowID,
                                   CGWindowImageOption imageOption) {
  if (macsim::fault_point("CGWindowListCreateImage").is_null()) return nullptr;
  if ((listOption & kCGWindowListOptionOnScreenBelowWindow) &&
      !(listOption & (kCGWindowListOptionIncludingWindow | kCGWindowListOptionOnScreenAboveWindow)))
    return below_window_image(screenBounds, windowID, imageOption);
  if (!(listOption & kCGWindowListOptionIncludingWindow) ||
      (listOption & (kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionOnScreenBelowWindow)))
    return nullptr;
  auto& server = macsim::window_server();
  const uint64_t generation = server.generation();
  const auto window = server.window(windowID);
  if (!window || !window->onScreen) return nullptr;
  const CGRect area = CGRectIsNull(screenBounds) ? window->bounds : screenBounds;
  const double scale = (imageOption & kCGWindowImageBestResolution) ? server.scaleFor(window->bounds) : 1.0;
  return cached_render(kWindowImage, windowID, area, scale, {*window}, generation);
}

CGImageRef CGWindowListCreateImageFromArray(CGRect screenBounds, CFArrayRef windowArray,
                                            CGWindowImageOption imageOption) {
  if (macsim::fault_point("CGWindowListCreateImageFromArray").is_null()) return nullptr;
  if (!windowArray || CFArrayGetCount(windowArray) == 0) return nullptr;
  auto& server = macsim::window_server();
  std::vector<WindowSpec> chosen;
  CGRect united = CGRectNull;
  for (CFIndex i = 0; i < CFArrayGetCount(windowArray); ++i) {
    CFTypeRef value = CFArrayGetValueAtIndex(windowArray, i);
    if (CFGetTypeID(value) != CFNumberGetTypeID()) continue;
    int64_t id = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &id);
    const auto window = server.window(static_cast<CGWindowID>(id));
    if (!window || !window->onScreen) continue;
    chosen.push_back(*window);
    if (CGRectIsNull(united)) {
      united = window->bounds;
    } else {
      const double x0 = std::min(united.origin.x, window->bounds.origin.x);
      const double y0 = std::min(united.origin.y, window->bounds.origin.y);
      const double x1 = std::max(CGRectGetMaxX(united), CGRectGetMaxX(window->bounds));
      const double y1 = std::max(CGRectGetMaxY(united), CGRectGetMaxY(window->bounds));
      united = CGRectMake(x0, y0, x1 - x0, y1 - y0);
    }
  }
  const CGRect area = CGRectIsNull(screenBounds) ? united : screenBounds;
  if (CGRectIsEmpty(area)) return nullptr;
  const double scale = (imageOption & kCGWindowImageBestResolution) ? server.scaleFor(area) : 1.0;
  // A composite of a chosen set is rendered afresh: the set differs from call to call.
  return macsim::render_windows(area, scale, chosen);
}

CGImageRef CGDisplayCreateImage(CGDirectDisplayID display) {
  if (macsim::fault_point("CGDisplayCreateImage").is_null()) return nullptr;
  auto& server = macsim::window_server();
  const uint64_t generation = server.generation();
  const auto details = server.display(display);
  if (!details || !details->online) return nullptr;
  return cached_render(kDisplayImage, display, details->bounds, details->scale, on_screen_windows(), generation);
}
