#include "window_list.h"

namespace panescout {
namespace {

constexpr CGWindowListOption kOnScreenListOptions = kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;
constexpr CGWindowListOption kSingleWindowListOptions =
    kCGWindowListOptionIncludingWindow | kCGWindowListExcludeDesktopElements;

}  // namespace

std::optional<std::vector<WindowListEntry>> ReadOnScreenWindows() {
  return node_support::CopyWindowList(kOnScreenListOptions, kCGNullWindowID);
}

std::optional<WindowListEntry> ReadSingleWindow(CGWindowID id) {
  auto list = node_support::CopyWindowList(kSingleWindowListOptions, id);
  if (!list || list->empty()) return std::nullopt;
  return list->front();
}

}  // namespace panescout
