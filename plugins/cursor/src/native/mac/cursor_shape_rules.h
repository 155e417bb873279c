// The shape rules: a cursor's kind guessed from its image size and hot spot alone.
#pragma once

#include <memory>

#include "macsim/appkit_cursor.h"

namespace pointerscope {

// Width / height and the hot spot as fractions of the size. A ratio whose divisor is zero is not a
// number (it fails every comparison) instead of an infinity from dividing by zero.
struct CursorRatios {
  double aspect;
  double hotSpotX;
  double hotSpotY;
};
CursorRatios RatiosOf(NSSize size, NSPoint hotSpot);

// The type word of the shape rules; the image is taken but not used.
const char* analyzeCustomCursor(const std::shared_ptr<NSImage>& image, NSSize size, NSPoint hotSpot);

}  // namespace pointerscope
