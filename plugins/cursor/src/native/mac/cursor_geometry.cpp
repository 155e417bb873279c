#include "cursor_geometry.h"

#include "cursor_shape_rules.h"
#include "macsim/exception.h"
#include "status_words.h"
#include "trust_check.h"
#include "type_words.h"

namespace pointerscope {

CursorInfo GetCurrentCursorInfo(StandardCursorMatcher& matcher) {
  CursorInfo info;
  try {
    if (!PromptingTrustCheck()) return info.error = status_words::kNoPermissions, info;
    const auto cursor = NSCursor::currentSystemCursor();
    if (!cursor) return info.error = status_words::kNoCursor, info;
    const auto image = cursor->image();
    const NSSize size = image ? image->size() : NSSize{0, 0};
    if (!image || !(size.width > 0 && size.height > 0)) return info.error = status_words::kNoImage, info;
    const NSPoint hotSpot = cursor->hotSpot();

    const auto tiff = image->TIFFRepresentation();
    info.isCustomCursor = !matcher.Match(tiff.get());
    // Which standard cursor matched is not reported: every standard one is "arrow" here.
    info.detectedType = info.isCustomCursor ? analyzeCustomCursor(image, size, hotSpot) : type_words::kArrow;
    info.className = cursor->className();
    info.width = size.width;
    info.height = size.height;
    info.hotSpotX = hotSpot.x;
    info.hotSpotY = hotSpot.y;
    const CursorRatios ratios = RatiosOf(size, hotSpot);
    info.hotSpotXPercent = ratios.hotSpotX;
    info.hotSpotYPercent = ratios.hotSpotY;
    info.aspectRatio = ratios.aspect;
  } catch (const macsim::NSException& e) {
    info.error = status_words::kException;
    info.message = e.reason();
  }
  return info;
}

}  // namespace pointerscope
