// Display queries over the window server.
#include <cmath>

#include "macsim/coregraphics.h"
#include "macsim/faults.h"

namespace {
CGError copy_display_list(bool onlineOnly, uint32_t maxDisplays, CGDirectDisplayID* ids, uint32_t* count) {
  uint32_t n = 0;
  for (const auto& d : macsim::window_server().displays()) {
    if (onlineOnly && !d.online) continue;
    if (ids && n < maxDisplays) ids[n] = d.id;
    ++n;
  }
  if (count) *count = ids ? std::min(n, maxDisplays) : n;
  return kCGErrorSuccess;
}
}  // namespace

CGDirectDisplayID CGMainDisplayID() {
  for (const auto& d : macsim::window_server().displays())
    if (d.main) return d.id;
  return kCGNullDirectDisplay;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
  const auto d = macsim::window_server().display(display);
  return d ? d->bounds : CGRectZero;
}

size_t CGDisplayPixelsWide(CGDirectDisplayID display) {
  return static_cast<size_t>(std::max(0.0, CGDisplayBounds(display).size.width));
}

size_t CGDisplayPixelsHigh(CGDirectDisplayID display) {
  return static_cast<size_t>(std::max(0.0, CGDisplayBounds(display).size.height));
}

CGError CGGetOnlineDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* displayCount) {
  auto fault = macsim::fault_point("CGGetOnlineDisplayList");
  if (fault.is_status()) return fault.status();
  if (fault.is_null()) return kCGErrorFailure;
  return copy_display_list(true, maxDisplays, displays, displayCount);
}

CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* displayCount) {
  auto fault = macsim::fault_point("CGGetActiveDisplayList");
  if (fault.is_status()) return fault.status();
  if (fault.is_null()) return kCGErrorFailure;
  return copy_display_list(true, maxDisplays, displays, displayCount);
}
