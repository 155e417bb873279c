#include "cursor_classification.h"

#include "class_name_rules.h"
#include "cursor_shape_rules.h"
#include "image_hash.h"
#include "macsim/exception.h"
#include "macsim/log.h"
#include "status_words.h"
#include "trust_check.h"
#include "type_words.h"

namespace pointerscope {

std::string ClassifyCursor(const NSCursor& cursor, CFDataRef tiff, StandardCursorMatcher& matcher) {
  if (const auto row = matcher.Match(tiff)) return kStandardCursors[*row].typeWord;
  if (const auto word = DiagonalResizeTypeForClassName(cursor.className())) return *word;
  const auto image = cursor.image();
  return analyzeCustomCursor(image, image ? image->size() : NSSize{0, 0}, cursor.hotSpot());
}

std::string getCurrentCursorType(StandardCursorMatcher& matcher) {
  try {
    if (!PromptingTrustCheck()) return type_words::kArrow;
    const auto cursor = NSCursor::currentSystemCursor();
    if (!cursor) return type_words::kArrow;
    const auto image = cursor->image();
    if (!image) return type_words::kArrow;
    const auto tiff = image->TIFFRepresentation();
    return ClassifyCursor(*cursor, tiff.get(), matcher);
  } catch (const macsim::NSException& e) {
    NSLog("Error getting cursor type: %s", e.reason().c_str());
    return type_words::kArrow;
  }
}

TypeWithHash GetCurrentCursorTypeWithHash(StandardCursorMatcher& matcher) {
  auto failed = [](const char* status) { return TypeWithHash{type_words::kArrow, status, false, std::nullopt}; };
  try {
    if (!PromptingTrustCheck()) return failed(status_words::kNoPermissions);
    const auto cursor = NSCursor::currentSystemCursor();
    if (!cursor) return failed(status_words::kNoCursor);
    const auto image = cursor->image();
    if (!image) return failed(status_words::kNoImage);
    const auto tiff = image->TIFFRepresentation();
    if (!tiff) return failed(status_words::kNoData);
    const std::string hash = PrintedHash(Djb2(CFDataGetBytePtr(tiff.get()), static_cast<size_t>(CFDataGetLength(tiff.get()))));
    // Classified from the same reading as the hash: a second reading could see another cursor.
    return {ClassifyCursor(*cursor, tiff.get(), matcher), hash, true, std::nullopt};
  } catch (const macsim::NSException& e) {
    return {type_words::kArrow, status_words::kException, false, e.reason()};
  }
}

std::string GetCurrentCursorClassName() {
  try {
    if (!PromptingTrustCheck()) return status_words::kNoPermissions;
    const auto cursor = NSCursor::currentSystemCursor();
    if (!cursor) return status_words::kNoCursor;
    return cursor->className();
  } catch (const macsim::NSException&) {
    return status_words::kError;
  }
}

}  // namespace pointerscope
