#include "window_control.h"

namespace deskanchor {

std::shared_ptr<NSWindow> WindowOfView(const void* viewPointer) {
  if (!viewPointer) return nullptr;
  const auto view = macsim::live_view(viewPointer);
  return view ? view->window() : nullptr;
}

AttachResult AttachToDesktop(NSWindow& window) {
  window.setLevel(CGWindowLevelForKey(kCGDesktopWindowLevelKey));
  window.setCollectionBehavior(kDesktopCollectionBehavior);
  window.setIgnoresMouseEvents(true);
  window.orderBack(nullptr);
  const NSRect frame = window.frame();
  const NSRect content = window.contentRectForFrameRect(frame);
  return AttachResult{kHostAttached, frame.size.width, frame.size.height, content.size.width, content.size.height};
}

void DetachFromDesktop(NSWindow& window) {
  window.setLevel(NSNormalWindowLevel);
  window.setCollectionBehavior(NSWindowCollectionBehaviorDefault);
}

bool IsOccluded(const NSWindow& window) { return (window.occlusionState() & NSWindowOcclusionStateVisible) == 0; }

}  // namespace deskanchor
