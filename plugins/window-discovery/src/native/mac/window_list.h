// CoreGraphics window lists as panescout reads them: each key of an entry as far as it can be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macsim/coregraphics.h"

namespace panescout {

// A key that is missing or holds a value of another type reads as absent.
struct WindowListEntry {
  std::optional<int32_t> number;
  std::optional<int32_t> ownerPid;
  std::optional<CGRect> bounds;
  std::optional<std::string> name;
  std::optional<std::string> ownerName;
  std::optional<int32_t> layer;

  // The window number is signed in the entry and an unsigned window id for the host.
  CGWindowID windowId() const { return static_cast<CGWindowID>(number.value_or(0)); }
};

// On-screen windows without desktop elements, front to back; nullopt when the list is unavailable.
std::optional<std::vector<WindowListEntry>> ReadOnScreenWindows();

// The first entry of the single-window list of `id`; nullopt when there is no list or no entry.
std::optional<WindowListEntry> ReadSingleWindow(CGWindowID id);

}  // namespace panescout
