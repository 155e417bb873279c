// The mouse location in AppKit's screen coordinates (origin at the main display's bottom-left, y up)
// and, for CoreGraphics events, in global display coordinates (top-left, y down).
#include "macsim/appkit.h"
#include "macsim/faults.h"

NSPoint NSEvent::mouseLocation() {
  macsim::fault_point("NSEvent.mouseLocation");
  const CGPoint global = macsim::window_server().pointer();
  const CGRect main = CGDisplayBounds(CGMainDisplayID());
  return {global.x, main.size.height - global.y};
}
