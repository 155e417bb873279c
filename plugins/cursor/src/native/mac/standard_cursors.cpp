#include "standard_cursors.h"

#include <cstring>

#include "type_words.h"

namespace pointerscope {

const std::array<StandardCursor, kStandardCursorCount> kStandardCursors = {{
    {NSCursor::arrowCursor, type_words::kArrow},
    {NSCursor::IBeamCursor, type_words::kIBeam},
    {NSCursor::pointingHandCursor, type_words::kPointer},
    {NSCursor::crosshairCursor, type_words::kCrosshair},
    {NSCursor::openHandCursor, type_words::kGrab},
    {NSCursor::closedHandCursor, type_words::kGrabbing},
    {NSCursor::resizeLeftCursor, type_words::kWResize},
    {NSCursor::resizeRightCursor, type_words::kEResize},
    {NSCursor::resizeUpCursor, type_words::kNResize},
    {NSCursor::resizeDownCursor, type_words::kSResize},
    {NSCursor::resizeUpDownCursor, type_words::kNsResize},
    {NSCursor::resizeLeftRightCursor, type_words::kEwResize},
    {NSCursor::operationNotAllowedCursor, type_words::kNotAllowed},
    {NSCursor::dragCopyCursor, type_words::kCopy},
    {NSCursor::contextualMenuCursor, type_words::kAlias},
}};

namespace {

bool SameBytes(CFDataRef a, CFDataRef b) {
  return CFDataGetLength(a) == CFDataGetLength(b) &&
         std::memcmp(CFDataGetBytePtr(a), CFDataGetBytePtr(b), static_cast<size_t>(CFDataGetLength(a))) == 0;
}

}  // namespace

macsim::CFRef<CFDataRef> StandardCursorMatcher::TiffOf(size_t row, const std::shared_ptr<NSCursor>& cursor) {
  auto image = cursor ? cursor->image() : nullptr;
  if (!image) return {};
  if (keepEncodings_) {
    std::lock_guard lock(mutex_);
    const Kept& kept = kept_[row];
    if (kept.tiff && kept.cursor == cursor && kept.image == image) return kept.tiff;
  }
  // Encoded outside the lock: another thread's encoding of the same cursor gives the same bytes.
  auto tiff = image->TIFFRepresentation();
  if (keepEncodings_ && tiff) {
    std::lock_guard lock(mutex_);
    kept_[row] = {cursor, image, tiff};
  }
  return tiff;
}

std::optional<size_t> StandardCursorMatcher::Match(CFDataRef tiff) {
  if (!tiff) return std::nullopt;
  for (size_t row = 0; row < kStandardCursors.size(); ++row) {
    const auto standard = TiffOf(row, kStandardCursors[row].cursor());
    if (standard && SameBytes(tiff, standard.get())) return row;
  }
  return std::nullopt;
}

StandardCursorMatcher& SharedStandardCursorMatcher() {
  static auto* matcher = new StandardCursorMatcher;  // leaked: used by every environment until exit
  return *matcher;
}

}  // namespace pointerscope
