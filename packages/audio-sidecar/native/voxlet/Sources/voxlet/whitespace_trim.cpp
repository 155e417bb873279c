// Trimming with the `whitespaces` set: the Unicode space separators (category Zs) and the
// horizontal tab. Line breaks are not in the set.
#include <cstdint>
#include <optional>

#include "transcription.h"

namespace voxlet {
namespace {

bool isWhitespace(char32_t c) {
  return c == U'\t' || c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes, or nullopt when malformed.
std::optional<std::pair<char32_t, size_t>> decodeAt(const std::string& text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (byte(at + i) & 0x3F);
  }
  return std::pair{c, length};
}

}  // namespace

std::string trimWhitespaces(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size()) {
    auto decoded = decodeAt(text, begin);
    if (!decoded || !isWhitespace(decoded->first)) break;
    begin += decoded->second;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;  // step back to the lead byte of the last code point
    while (start > begin && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    auto decoded = decodeAt(text, start);
    if (!decoded || start + decoded->second != end || !isWhitespace(decoded->first)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace voxlet
