// AppKit's standard cursors in the order they are tried, and the matcher that recognises a cursor
// image as one of them by comparing TIFF bytes.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "macsim/appkit_cursor.h"

namespace pointerscope {

struct StandardCursor {
  std::shared_ptr<NSCursor> (*cursor)();
  const char* typeWord;
};

inline constexpr size_t kStandardCursorCount = 15;
extern const std::array<StandardCursor, kStandardCursorCount> kStandardCursors;

// Finds the first standard cursor whose image's TIFF representation equals `tiff` byte for byte.
//
// The standard cursors are AppKit's own objects for the life of the process, so their TIFF bytes
// may be kept: a kept encoding is used only while the standard cursor and its image are the very
// objects it was made from, so a replaced cursor or image is encoded afresh and the answer is the
// same as encoding every time. Thread-safe.
class StandardCursorMatcher {
 public:
  explicit StandardCursorMatcher(bool keepEncodings = true) : keepEncodings_(keepEncodings) {}

  // The index into kStandardCursors, or nullopt. A NULL `tiff` matches nothing. Framework
  // exceptions from the standard cursors pass through to the caller.
  std::optional<size_t> Match(CFDataRef tiff);

 private:
  struct Kept {
    std::shared_ptr<NSCursor> cursor;
    std::shared_ptr<NSImage> image;
    macsim::CFRef<CFDataRef> tiff;
  };
  macsim::CFRef<CFDataRef> TiffOf(size_t row, const std::shared_ptr<NSCursor>& cursor);

  const bool keepEncodings_;
  std::mutex mutex_;
  std::array<Kept, kStandardCursorCount> kept_;
};

// The matcher the addon's functions use: one per process.
StandardCursorMatcher& SharedStandardCursorMatcher();

}  // namespace pointerscope
