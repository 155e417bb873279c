#pragma once
#include <string>
#include <string_view>

namespace sonalith::system_tap {

// UTF-8 as it came, except that each maximal ill-formed subpart becomes U+FFFD (the Unicode
// Standard's recommended practice, so "\xE2\x82" is one replacement and "\xC0\xAF" two).
std::string utf8_with_replacements(std::string_view bytes);

}  // namespace sonalith::system_tap
