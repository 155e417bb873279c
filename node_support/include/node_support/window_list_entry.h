// CoreGraphics window lists read once, for every addon: each entry as far as its keys can be
// read, the list released on every path. No Node-API here: engines link the `window_list_reader`
// target alone.
//
//   auto windows = node_support::CopyWindowList(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
//   if (!windows) ...                                   // the list is unavailable
//   for (const auto& w : *windows) if (w.ownerPid == pid && w.bounds) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macsim/coregraphics.h"

namespace node_support {

// A key that is missing or holds a value of another type reads as absent.
struct WindowListEntry {
  std::optional<int64_t> number;    // kCGWindowNumber, read as a 64-bit integer
  std::optional<int32_t> ownerPid;  // kCGWindowOwnerPID
  std::optional<CGRect> bounds;     // kCGWindowBounds
  std::optional<std::string> name;  // kCGWindowName
  std::optional<std::string> ownerName;
  std::optional<int32_t> layer;

  // The window number as the unsigned 32-bit window id the host uses (its low 32 bits; 0 when
  // the entry has none).
  CGWindowID windowId() const { return static_cast<CGWindowID>(number.value_or(0)); }
};

// One entry of a window list; an element that is not a dictionary reads as an entry with no keys.
WindowListEntry ReadWindowListEntry(CFTypeRef element);

// CGWindowListCopyWindowInfo(option, relativeToWindow), every entry read; nullopt when the list is
// unavailable.
std::optional<std::vector<WindowListEntry>> CopyWindowList(CGWindowListOption option, CGWindowID relativeToWindow);

}  // namespace node_support
