// The window-list questions the host asks: one window's frame, every on-screen window, the normal
// windows of other processes, the focused window of the frontmost application, open menus.
// Each call reads the window list afresh and keeps nothing.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "macsim/coregraphics.h"

namespace panescout {

struct WindowFrameBounds {
  CGRect bounds;
  int32_t layer;
  std::string ownerName;
};

struct ListedWindow {
  CGWindowID id;
  std::string title;
  std::string ownerName;
  CGRect bounds;
  int32_t layer;
  pid_t ownerPid;
};

struct ActiveWindow {
  CGWindowID id;
  std::string title;
  std::string appName;
  CGRect frame;
  pid_t pid;
};

std::optional<WindowFrameBounds> WindowFrameBoundsOf(CGWindowID id);
// One element per list entry; an entry without bounds leaves its element empty. nullopt when the
// list is unavailable.
std::optional<std::vector<std::optional<ListedWindow>>> AllWindowFrameBounds();
// Normal windows (layer 0, at least 10 x 10 points) of processes other than `selfPid`.
std::vector<ListedWindow> AllWindows(pid_t selfPid);
std::optional<ActiveWindow> FrontmostFocusedWindow();
bool IsMenuOrPopupActive();

// The on-screen window of `pid` that overlaps `frame` most; 0 when none overlaps it.
CGWindowID ResolveCGWindowIdForFrameAndPID(CGRect frame, pid_t pid);

}  // namespace panescout
