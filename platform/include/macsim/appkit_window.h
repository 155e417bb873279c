// AppKit windows tied to the simulated window server: levels, collection behaviour, ordering,
// frames and occlusion (NSWindow is declared in appkit.h). A window made with a window number
// follows that server window: its level is the window's layer, orderBack: moves it behind the
// windows of its layer, its frame is the window's bounds in AppKit coordinates (origin at the
// bottom-left of the primary screen, y up), and its occlusion state follows what covers it.
#pragma once

#include <memory>

#include "macsim/appkit.h"
#include "macsim/export.h"

inline constexpr NSWindowLevel NSNormalWindowLevel = 0;

enum : NSWindowCollectionBehavior {
  NSWindowCollectionBehaviorDefault = 0,
  NSWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0,
  NSWindowCollectionBehaviorMoveToActiveSpace = 1 << 1,
  NSWindowCollectionBehaviorManaged = 1 << 2,
  NSWindowCollectionBehaviorTransient = 1 << 3,
  NSWindowCollectionBehaviorStationary = 1 << 4,
  NSWindowCollectionBehaviorParticipatesInCycle = 1 << 5,
  NSWindowCollectionBehaviorIgnoresCycle = 1 << 6,
};

enum : NSWindowOcclusionState { NSWindowOcclusionStateVisible = 1 << 1 };

namespace macsim {

// The host's window as the simulated host makes it: a server window (owned by `pid`) with an
// NSWindow and a content view registered as a live view. Returns the view's handle.
struct HostWindowSpec {
  WindowSpec server;
  CGFloat titleBarHeight = 0;
};
struct HostWindow {
  uintptr_t viewHandle;
  CGWindowID windowNumber;
  std::shared_ptr<NSWindow> window;
};
MACSIM_API HostWindow add_host_window(HostWindowSpec details);

// AppKit's y for a rectangle in global display coordinates (y down from the primary's top), and back.
MACSIM_API NSRect appkit_rect_from_global(CGRect global);
MACSIM_API CGRect global_rect_from_appkit(NSRect appkit);

}  // namespace macsim
