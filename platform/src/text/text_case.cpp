#include "macsim/text_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace macsim::text {
namespace {

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString from_utf8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

}  // namespace

std::string lowercase(std::string_view utf8) { return to_utf8(from_utf8(utf8).toLower(icu::Locale::getRoot())); }

std::string fold_case(std::string_view utf8) { return to_utf8(from_utf8(utf8).foldCase(U_FOLD_CASE_DEFAULT)); }

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  if (part.empty()) return false;
  // Folded UTF-8 is compared byte-wise: UTF-8 never matches in the middle of a code point.
  return fold_case(text).find(fold_case(part)) != std::string::npos;
}

}  // namespace macsim::text
