// The cursor image as a PNG file: its first bitmap representation unchanged, or the image drawn
// into a new bitmap at its point size.
#include <cmath>
#include <limits>

#include "cursor_geometry.h"
#include "macsim/exception.h"
#include "macsim/foundation_data.h"
#include "status_words.h"
#include "trust_check.h"

namespace pointerscope {
namespace {

// Restores the saved graphics state on every path, a framework exception's included, so the
// thread's current context never stays pointed at a bitmap that is about to go.
class SavedGraphicsState {
 public:
  SavedGraphicsState() { NSGraphicsContext::saveGraphicsState(); }
  ~SavedGraphicsState() { NSGraphicsContext::restoreGraphicsState(); }
  SavedGraphicsState(const SavedGraphicsState&) = delete;
  SavedGraphicsState& operator=(const SavedGraphicsState&) = delete;
};

std::shared_ptr<NSBitmapImageRep> FirstBitmapRepresentation(const NSImage& image) {
  for (const auto& rep : image.representations())
    if (auto bitmap = std::dynamic_pointer_cast<NSBitmapImageRep>(rep)) return bitmap;
  return nullptr;
}

// Pixels for `points`, halves rounded away from zero; 0 when that is not a usable bitmap size.
NSInteger PixelsFor(double points) {
  const double rounded = std::round(points);
  return rounded >= 1 && rounded <= std::numeric_limits<int32_t>::max() ? static_cast<NSInteger>(rounded) : 0;
}

// The image drawn into a new bitmap of its point size; nullptr when there is no size or nothing to
// draw (a 0 x 0 bitmap is never asked for).
std::shared_ptr<NSBitmapImageRep> DrawnBitmap(NSImage& image, NSSize size) {
  const NSInteger pixelsWide = PixelsFor(size.width), pixelsHigh = PixelsFor(size.height);
  if (pixelsWide == 0 || pixelsHigh == 0 || image.representations().empty()) return nullptr;
  auto bitmap = NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, pixelsWide, pixelsHigh, 8, 4, true, false,
                                                           NSCalibratedRGBColorSpace, 0, 0);
  if (!bitmap) return nullptr;
  auto context = NSGraphicsContext::graphicsContextWithBitmapImageRep(bitmap);
  if (!context) return nullptr;
  SavedGraphicsState saved;
  NSGraphicsContext::setCurrentContext(context);
  image.setSize(size);
  image.drawInRect(NSRect{{0, 0}, size}, NSZeroRect, NSCompositingOperationSourceOver, 1.0, true, nullptr);
  return bitmap;
}

}  // namespace

CursorImage GetCurrentCursorImage() {
  CursorImage result;
  try {
    if (!PromptingTrustCheck()) return result.error = status_words::kNoPermissions, result;
    const auto cursor = NSCursor::currentSystemCursor();
    if (!cursor) return result.error = status_words::kNoCursor, result;
    const auto image = cursor->image();
    if (!image) return result.error = status_words::kNoImage, result;
    const NSSize size = image->size();
    const NSPoint hotSpot = cursor->hotSpot();

    auto bitmap = FirstBitmapRepresentation(*image);
    if (!bitmap) bitmap = DrawnBitmap(*image, size);
    if (!bitmap) return result.error = status_words::kNoBitmapRep, result;
    const auto png = bitmap->representationUsingType(NSBitmapImageFileTypePNG, nullptr);
    if (!png) return result.error = status_words::kNoPngData, result;

    result.imageData = NSDataBase64EncodedStringWithOptions(png.get(), 0);
    result.width = size.width;
    result.height = size.height;
    result.hotSpotX = hotSpot.x;
    result.hotSpotY = hotSpot.y;
  } catch (const macsim::NSException& e) {
    result.error = status_words::kException;
    result.message = e.reason();
  }
  return result;
}

}  // namespace pointerscope
