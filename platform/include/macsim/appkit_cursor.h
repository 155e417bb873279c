// AppKit cursors: NSCursor with its image, hot spot and class, AppKit's standard cursors, and the
// cursor the system shows now.
#pragma once

#include <memory>
#include <string>

#include "macsim/appkit_image.h"
#include "macsim/export.h"

class MACSIM_API NSCursor {
 public:
  // initWithImage:hotSpot:, of class NSCursor; the stand-in also makes cursors of other classes
  // (the platform's private cursor classes, an application's subclasses) by naming the class.
  NSCursor(std::shared_ptr<NSImage> image, NSPoint hotSpot, std::string className = "NSCursor");

  // The cursor the system shows now, whoever set it: a new object each call, with a copy of that
  // cursor's image (so it is never the identical object of a standard cursor), or nullptr when none
  // is shown. Fault point "NSCursor.currentSystemCursor".
  static std::shared_ptr<NSCursor> currentSystemCursor();

  // AppKit's standard cursors: one object each for the life of the process, each with its own drawn
  // image (a 1x and a 2x bitmap representation), size and hot spot. Each has the fault point
  // "NSCursor.<name>" (a raise fault, or a hold for race tests); they never return nullptr.
  static std::shared_ptr<NSCursor> arrowCursor();
  static std::shared_ptr<NSCursor> IBeamCursor();
  static std::shared_ptr<NSCursor> pointingHandCursor();
  static std::shared_ptr<NSCursor> crosshairCursor();
  static std::shared_ptr<NSCursor> openHandCursor();
  static std::shared_ptr<NSCursor> closedHandCursor();
  static std::shared_ptr<NSCursor> resizeLeftCursor();
  static std::shared_ptr<NSCursor> resizeRightCursor();
  static std::shared_ptr<NSCursor> resizeUpCursor();
  static std::shared_ptr<NSCursor> resizeDownCursor();
  static std::shared_ptr<NSCursor> resizeUpDownCursor();
  static std::shared_ptr<NSCursor> resizeLeftRightCursor();
  static std::shared_ptr<NSCursor> operationNotAllowedCursor();
  static std::shared_ptr<NSCursor> dragCopyCursor();
  static std::shared_ptr<NSCursor> contextualMenuCursor();

  // The image may be nullptr (a cursor without a usable image).
  std::shared_ptr<NSImage> image() const { return image_; }
  NSPoint hotSpot() const { return hotSpot_; }
  // The name of the object's class as the runtime reports it (UTF-8).
  const std::string& className() const { return className_; }

 private:
  std::shared_ptr<NSImage> image_;
  NSPoint hotSpot_;
  std::string className_;
};

namespace macsim {

// The standard cursor of that selector name ("arrowCursor", "IBeamCursor", ...), or nullptr for a
// name AppKit does not have; no fault point (for tests and host controls).
MACSIM_API std::shared_ptr<NSCursor> standard_cursor_named(const std::string& selector);

// The cursor the system shows (nullptr: none). currentSystemCursor() hands out copies of it.
MACSIM_API void set_system_cursor(std::shared_ptr<NSCursor> cursor);

}  // namespace macsim
