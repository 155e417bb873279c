// Case mapping of UTF-8 text through ICU, independent of the user's locale, so that a match or a
// lowercased key does not change with the machine's language settings. Invalid UTF-8 sequences
// read as U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "macsim/export.h"

namespace macsim::text {

// Lowercase by the root locale's rules (no Turkish dotless i, no Lithuanian accents).
MACSIM_API std::string lowercase(std::string_view utf8);

// Unicode default full case folding ("Straße" and "STRASSE" fold alike): the form to compare
// texts without regard to case.
MACSIM_API std::string fold_case(std::string_view utf8);

// Whether `part` occurs in `text` when case is ignored (both folded). An empty part is never
// contained, as with Foundation's case-insensitive containment tests.
MACSIM_API bool contains_ignoring_case(std::string_view text, std::string_view part);

}  // namespace macsim::text
