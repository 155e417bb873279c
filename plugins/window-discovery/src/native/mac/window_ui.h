// A window's title bar, toolbar and buttons, and the actions on it, reached through the
// accessibility window that best matches the CoreGraphics window the host names.
#pragma once

#include <optional>

#include "macsim/coregraphics.h"

namespace panescout {

// Each frame is CGRectNull while it is not known.
struct WindowUIFrames {
  CGRect frame = CGRectNull;
  CGRect titlebar = CGRectNull;
  CGRect toolbar = CGRectNull;
  CGRect closeButton = CGRectNull;
  CGRect minimizeButton = CGRectNull;
  CGRect zoomButton = CGRectNull;
  CGFloat titlebarHeight = 0;
};

std::optional<WindowUIFrames> WindowUIFramesOf(CGWindowID id);
bool FocusWindowWithId(CGWindowID id);
bool MinimizeWindowWithId(CGWindowID id);
bool ZoomWindowWithId(CGWindowID id);

}  // namespace panescout
