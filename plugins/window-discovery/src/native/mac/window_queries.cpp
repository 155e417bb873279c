#include "window_queries.h"

#include "ax_window.h"
#include "macsim/appkit_workspace.h"
#include "macsim/autorelease.h"
#include "window_list.h"

namespace panescout {
namespace {

// Windows smaller than this on either side are decorations, not windows the host offers.
constexpr CGFloat kMinNormalWindowSide = 10;
constexpr int32_t kNormalWindowLayer = 0;
// Layers of menus and pop-ups lie above normal windows and below the system's own overlays.
constexpr int32_t kMinMenuLayer = 1;
constexpr int32_t kMaxMenuLayer = 99;
// A menu window must be larger than this on both sides to count as open.
constexpr CGFloat kMinMenuSide = 10;

ListedWindow listed(const WindowListEntry& entry) {
  return {entry.windowId(), entry.name.value_or(""), entry.ownerName.value_or(""),
          *entry.bounds,    entry.layer.value_or(0), entry.ownerPid.value_or(0)};
}

}  // namespace

std::optional<WindowFrameBounds> WindowFrameBoundsOf(CGWindowID id) {
  auto entry = ReadSingleWindow(id);
  if (!entry || !entry->bounds) return std::nullopt;
  return WindowFrameBounds{*entry->bounds, entry->layer.value_or(0), entry->ownerName.value_or("")};
}

std::optional<std::vector<std::optional<ListedWindow>>> AllWindowFrameBounds() {
  auto entries = ReadOnScreenWindows();
  if (!entries) return std::nullopt;
  std::vector<std::optional<ListedWindow>> result(entries->size());
  for (size_t i = 0; i < entries->size(); ++i) {
    if ((*entries)[i].bounds) result[i] = listed((*entries)[i]);
  }
  return result;
}

std::vector<ListedWindow> AllWindows(pid_t selfPid) {
  std::vector<ListedWindow> result;
  auto entries = ReadOnScreenWindows();
  if (!entries) return result;
  for (const auto& entry : *entries) {
    if (entry.ownerPid.value_or(0) == selfPid) continue;
    if (!entry.bounds) continue;
    if (entry.bounds->size.width < kMinNormalWindowSide || entry.bounds->size.height < kMinNormalWindowSide) continue;
    if (entry.layer && *entry.layer != kNormalWindowLayer) continue;
    result.push_back(listed(entry));
  }
  return result;
}

std::optional<ActiveWindow> FrontmostFocusedWindow() {
  macsim::AutoreleasePool pool;
  auto app = NSWorkspace::sharedWorkspace()->frontmostApplication();
  if (!app) return std::nullopt;
  const pid_t pid = app->processIdentifier();
  auto element = AXElementHandle::adopt(AXUIElementCreateApplication(pid));
  if (!element) return std::nullopt;
  CFHandle focused = CopyAttribute(element.get(), kAXFocusedWindowAttribute);
  AXUIElementRef window = AsElement(focused.get());
  if (!window) return std::nullopt;

  CGPoint position{0, 0};
  CGSize size{0, 0};
  AXValueToCGPoint(CopyAttribute(window, kAXPositionAttribute).get(), position);
  AXValueToCGSize(CopyAttribute(window, kAXSizeAttribute).get(), size);
  const std::string title = AsString(CopyAttribute(window, kAXTitleAttribute).get()).value_or("");
  const CGRect frame{position, size};
  return ActiveWindow{ResolveCGWindowIdForFrameAndPID(frame, pid), title, app->localizedName().value_or(""), frame, pid};
}

bool IsMenuOrPopupActive() {
  macsim::AutoreleasePool pool;
  auto entries = ReadOnScreenWindows();
  if (!entries) return false;
  for (const auto& entry : *entries) {
    if (!entry.layer || *entry.layer < kMinMenuLayer || *entry.layer > kMaxMenuLayer) continue;
    if (!entry.bounds) continue;
    if (entry.bounds->size.width > kMinMenuSide && entry.bounds->size.height > kMinMenuSide) return true;
  }
  return false;
}

CGWindowID ResolveCGWindowIdForFrameAndPID(CGRect frame, pid_t pid) {
  auto entries = ReadOnScreenWindows();
  if (!entries) return 0;
  double bestArea = -1;
  CGWindowID result = 0;
  for (const auto& entry : *entries) {
    if (!entry.ownerPid || *entry.ownerPid != pid || !entry.bounds) continue;
    const CGRect overlap = CGRectIntersection(*entry.bounds, frame);
    if (CGRectIsNull(overlap)) continue;
    const double area = overlap.size.width * overlap.size.height;
    if (area <= 0) continue;
    if (area > bestArea) {
      bestArea = area;
      result = entry.windowId();
    }
  }
  return result;
}

}  // namespace panescout
