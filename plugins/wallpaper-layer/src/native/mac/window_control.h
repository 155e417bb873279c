// Turning the host's window into a desktop backdrop, releasing it, and asking whether it is covered.
#pragma once

#include <memory>

#include "macsim/appkit_window.h"

namespace deskanchor {

// Desktop level, on every space (can join all spaces | stationary | ignores cycle).
inline constexpr NSWindowCollectionBehavior kDesktopCollectionBehavior =
    NSWindowCollectionBehaviorCanJoinAllSpaces | NSWindowCollectionBehaviorStationary |
    NSWindowCollectionBehaviorIgnoresCycle;
inline constexpr int kHostAttached = 3;
inline constexpr int kHostNone = 0;

struct AttachResult {
  int host = kHostNone;
  double width = 0;
  double height = 0;
  double clientWidth = 0;
  double clientHeight = 0;
};

// The window of the view that `viewPointer` names, when it names a live view of this process that
// is in a window; nullptr otherwise (a stale or forged pointer is never dereferenced).
std::shared_ptr<NSWindow> WindowOfView(const void* viewPointer);

// Desktop level, all spaces, click-through, behind its level; sizes read after the move.
AttachResult AttachToDesktop(NSWindow& window);
// Normal level and default behaviour; the window stays click-through and keeps its place.
void DetachFromDesktop(NSWindow& window);
// True when no part of the window is visible on screen.
bool IsOccluded(const NSWindow& window);

}  // namespace deskanchor
