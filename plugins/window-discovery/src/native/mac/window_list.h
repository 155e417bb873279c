// CoreGraphics window lists as panescout reads them, through the shared entry reader: each key of
// an entry as far as it can be read.
#pragma once

#include <optional>
#include <vector>

#include "node_support/window_list_entry.h"

namespace panescout {

using node_support::WindowListEntry;

// On-screen windows without desktop elements, front to back; nullopt when the list is unavailable.
std::optional<std::vector<WindowListEntry>> ReadOnScreenWindows();

// The first entry of the single-window list of `id`; nullopt when there is no list or no entry.
std::optional<WindowListEntry> ReadSingleWindow(CGWindowID id);

}  // namespace panescout
