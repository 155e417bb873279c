// The cursor's type word, its image hash and its class name, read from the system cursor.
#pragma once

#include <optional>
#include <string>

#include "macsim/appkit_cursor.h"
#include "standard_cursors.h"

namespace pointerscope {

// The type word of `cursor` whose image's TIFF bytes are `tiff` (may be NULL): the standard-cursor
// table, then the class-name rules, then the shape rules.
std::string ClassifyCursor(const NSCursor& cursor, CFDataRef tiff, StandardCursorMatcher& matcher);

// The type word of the current system cursor; "arrow" without permission, cursor or image, and
// after a framework exception (logged).
std::string getCurrentCursorType(StandardCursorMatcher& matcher = SharedStandardCursorMatcher());

struct TypeWithHash {
  std::string type;
  std::string hash;  // eight hex digits, or a status word
  bool success = false;
  std::optional<std::string> error;  // the reason of a caught framework exception
};
// Type and hash of one reading of the system cursor, so that both describe the same cursor.
TypeWithHash GetCurrentCursorTypeWithHash(StandardCursorMatcher& matcher = SharedStandardCursorMatcher());

// The class name of the current system cursor, or "no-permissions", "no-cursor", "error".
std::string GetCurrentCursorClassName();

}  // namespace pointerscope
