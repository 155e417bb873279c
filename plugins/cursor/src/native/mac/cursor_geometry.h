// The cursor's measurements and its image as PNG.
#pragma once

#include <string>

#include "standard_cursors.h"

namespace pointerscope {

// A failed reading carries `error` (a status word) and, after a framework exception, `message`.
struct CursorInfo {
  std::string error;
  std::string message;
  bool isCustomCursor = false;
  std::string detectedType;
  std::string className;
  double width = 0, height = 0, hotSpotX = 0, hotSpotY = 0;
  double hotSpotXPercent = 0, hotSpotYPercent = 0, aspectRatio = 0;
};
// A cursor without an image, or whose image has no size, has no ratios to report: "no-image".
CursorInfo GetCurrentCursorInfo(StandardCursorMatcher& matcher = SharedStandardCursorMatcher());

struct CursorImage {
  std::string error;
  std::string message;
  std::string imageData;  // the PNG file in base64
  double width = 0, height = 0, hotSpotX = 0, hotSpotY = 0;
};
// A cursor without an image gives "no-image"; an image with no bitmap representation that cannot be
// drawn into a bitmap of at least one pixel each way (no size, or nothing to draw) "no-bitmap-rep".
CursorImage GetCurrentCursorImage();

}  // namespace pointerscope
