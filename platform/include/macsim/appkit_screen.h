// AppKit screens over the window server's online displays, their display UUIDs, colours, and the
// workspace's desktop-picture keys (NSWorkspace::desktopImageURLForScreen in appkit_workspace.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macsim/appkit.h"
#include "macsim/corefoundation.h"
#include "macsim/corefoundation_url.h"
#include "macsim/export.h"

class MACSIM_API NSScreen {
 public:
  // The online displays, primary first; empty with fault point "NSScreen.screens" (null).
  static std::vector<std::shared_ptr<NSScreen>> screens();
  static std::shared_ptr<NSScreen> mainScreen();

  explicit NSScreen(macsim::DisplaySpec display, CGRect primaryBounds);
  NSRect frame() const { return frame_; }  // AppKit coordinates
  CGFloat backingScaleFactor() const { return scale_; }
  // {"NSScreenNumber": display id}; owned by the screen.
  CFDictionaryRef deviceDescription() const { return description_.get(); }
  CGDirectDisplayID displayID() const { return display_; }

 private:
  NSRect frame_;
  CGFloat scale_;
  CGDirectDisplayID display_;
  macsim::CFRef<CFDictionaryRef> description_;
};

// The display's UUID (+1), or NULL for an unknown display or one without a UUID. Fault point
// "CGDisplayCreateUUIDFromDisplayID".
MACSIM_API CFUUIDRef CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display);

// ---- colours ----
class MACSIM_API NSColorSpace {
 public:
  enum class Model { sRGB, displayP3, gray };
  static const NSColorSpace* sRGBColorSpace();
  static const NSColorSpace* displayP3ColorSpace();
  static const NSColorSpace* genericGrayColorSpace();
  Model model() const { return model_; }

 private:
  explicit NSColorSpace(Model model) : model_(model) {}
  Model model_;
};

// A colour is a CF object so that it can be a dictionary value (the desktop fill colour).
class MACSIM_API NSColor final : public macsim::CFObject {
 public:
  static CFTypeID typeID();
  // Components are kept as given (out of range and NaN included); a pattern colour has no
  // components and converts to no colour space.
  static macsim::CFRef<const NSColor*> colorWithComponents(const NSColorSpace* space, double r, double g, double b,
                                                           double alpha);
  static macsim::CFRef<const NSColor*> patternColor();

  // The colour in `space` (extended range: components may leave 0..1), or nullptr when it cannot
  // be converted. Fault point "NSColor.colorUsingColorSpace".
  macsim::CFRef<const NSColor*> colorUsingColorSpace(const NSColorSpace* space) const;
  const NSColorSpace* colorSpace() const { return space_; }
  double redComponent() const { return r_; }
  double greenComponent() const { return g_; }
  double blueComponent() const { return b_; }
  double alphaComponent() const { return a_; }

 private:
  NSColor(const NSColorSpace* space, double r, double g, double b, double a);
  const NSColorSpace* space_;  // nullptr: a pattern
  double r_, g_, b_, a_;
};

// Keys of the desktop-image options dictionary.
MACSIM_API extern const CFStringRef NSWorkspaceDesktopImageScalingKey;       // number (NSImageScaling)
MACSIM_API extern const CFStringRef NSWorkspaceDesktopImageAllowClippingKey; // boolean
MACSIM_API extern const CFStringRef NSWorkspaceDesktopImageFillColorKey;     // NSColor

enum NSImageScaling : unsigned long {
  NSImageScaleProportionallyDown = 0,
  NSImageScaleAxesIndependently = 1,
  NSImageScaleNone = 2,
  NSImageScaleProportionallyUpOrDown = 3,
};

namespace macsim {

// What the system settings chose for a display; an empty reference clears it.
MACSIM_API void set_desktop_image(CGDirectDisplayID display, CFRef<CFURLRef> url, CFRef<CFDictionaryRef> options);
// A display's UUID text, or nothing for a display without one. Displays get a fixed UUID derived
// from their id until a test sets another.
MACSIM_API void set_display_uuid(CGDirectDisplayID display, std::optional<std::string> uuid);

}  // namespace macsim
