#include "window_ui.h"

#include "ax_window.h"
#include "macsim/appkit_workspace.h"
#include "macsim/autorelease.h"
#include "window_list.h"

namespace panescout {
namespace {

const CFStringRef kZoomWindowAction = CFSTR("AXZoomWindow");

// The frame of the element that `attribute` of `window` names, when it has one.
CGRect partFrame(AXUIElementRef window, CFStringRef attribute) {
  CGRect frame = CGRectNull;
  CFHandle part = CopyAttribute(window, attribute);
  if (AXUIElementRef element = AsElement(part.get())) AXValueToCGRect(CopyAttribute(element, kAXFrameAttribute).get(), frame);
  return frame;
}

CGFloat titlebarHeight(const WindowUIFrames& frames) {
  if (!CGRectIsNull(frames.titlebar)) return frames.titlebar.size.height;
  if (!CGRectIsNull(frames.toolbar) && !CGRectIsNull(frames.frame)) return frames.toolbar.origin.y - frames.frame.origin.y;
  return 0;
}

// The accessibility window of a CoreGraphics window with an owner, for the actions.
AXElementHandle actionTarget(CGWindowID id) {
  auto entry = ReadSingleWindow(id);
  if (!entry) return {};
  const pid_t pid = entry->ownerPid.value_or(0);
  if (pid < 1) return {};
  return FindAXWindowForCGWindow(pid, entry->bounds.value_or(CGRectZero));
}

}  // namespace

std::optional<WindowUIFrames> WindowUIFramesOf(CGWindowID id) {
  auto entry = ReadSingleWindow(id);
  if (!entry || !entry->ownerPid) return std::nullopt;
  const CGRect bounds = entry->bounds.value_or(CGRectZero);
  if (!AXIsProcessTrusted()) return std::nullopt;
  AXElementHandle window = FindAXWindowForCGWindow(*entry->ownerPid, bounds);
  if (!window) return std::nullopt;

  WindowUIFrames frames;
  AXValueToCGRect(CopyAttribute(window.get(), kAXFrameAttribute).get(), frames.frame);
  frames.titlebar = partFrame(window.get(), kAXTitleBarAttribute);
  frames.toolbar = partFrame(window.get(), kAXToolbarAttribute);
  frames.closeButton = partFrame(window.get(), kAXCloseButtonAttribute);
  frames.minimizeButton = partFrame(window.get(), kAXMinimizeButtonAttribute);
  frames.zoomButton = partFrame(window.get(), kAXZoomButtonAttribute);
  frames.titlebarHeight = titlebarHeight(frames);
  return frames;
}

bool FocusWindowWithId(CGWindowID id) {
  macsim::AutoreleasePool pool;
  auto entry = ReadSingleWindow(id);
  if (!entry) return false;
  const pid_t pid = entry->ownerPid.value_or(0);
  if (pid < 1) return false;

  if (auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(pid))
    app->activateWithOptions(NSApplicationActivateIgnoringOtherApps);

  if (AXIsProcessTrusted()) {
    auto element = AXElementHandle::adopt(AXUIElementCreateApplication(pid));
    auto windows = element ? CopyAttributeArray(element.get(), kAXWindowsAttribute, kMaxWindowsRead)
                           : macsim::CFRef<CFArrayRef>();
    if (windows) {
      // The window is looked up again: activation may have moved it.
      if (auto again = ReadSingleWindow(id)) {
        AXElementHandle window = FindAXWindowForCGWindow(pid, again->bounds.value_or(CGRectZero));
        if (window) AXUIElementPerformAction(window.get(), kAXRaiseAction);
      }
    }
  }
  return true;
}

bool MinimizeWindowWithId(CGWindowID id) {
  if (!AXIsProcessTrusted()) return false;
  macsim::AutoreleasePool pool;
  AXElementHandle window = actionTarget(id);
  if (!window) return false;
  AXUIElementSetAttributeValue(window.get(), kAXMinimizedAttribute, kCFBooleanTrue);
  return true;
}

bool ZoomWindowWithId(CGWindowID id) {
  if (!AXIsProcessTrusted()) return false;
  macsim::AutoreleasePool pool;
  AXElementHandle window = actionTarget(id);
  if (!window) return false;
  AXUIElementPerformAction(window.get(), kZoomWindowAction);
  return true;
}

}  // namespace panescout
