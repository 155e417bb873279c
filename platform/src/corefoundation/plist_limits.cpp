// Depth and size checks of untrusted property lists, before they reach libplist.
#include "plist_limits.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace macsim {
namespace {

struct BinaryPlist {
  std::span<const uint8_t> bytes;
  unsigned offsetSize = 0;
  unsigned refSize = 0;
  uint64_t objectCount = 0;
  uint64_t topObject = 0;
  uint64_t offsetTable = 0;

  static uint64_t read_be(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  }

  bool parse_trailer() {
    if (bytes.size() < 8 + 32 || std::memcmp(bytes.data(), "bplist00", 8) != 0) return false;
    const uint8_t* t = bytes.data() + bytes.size() - 32;
    offsetSize = t[6];
    refSize = t[7];
    objectCount = read_be(t + 8, 8);
    topObject = read_be(t + 16, 8);
    offsetTable = read_be(t + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
    if (objectCount == 0 || topObject >= objectCount || offsetTable >= bytes.size()) return false;
    if (objectCount > (bytes.size() - offsetTable) / offsetSize) return false;
    return true;
  }

  bool object_offset(uint64_t index, uint64_t& offset) const {
    offset = read_be(bytes.data() + offsetTable + index * offsetSize, offsetSize);
    return offset >= 8 && offset < offsetTable;
  }

  // The references an object holds (arrays and sets list `count`, dictionaries 2 x `count`) and
  // the bytes of its own payload (data and strings), which every copy of it repeats.
  bool describe(uint64_t index, uint64_t& first, uint64_t& count, uint64_t& payload) const {
    uint64_t offset;
    if (!object_offset(index, offset)) return false;
    const uint8_t marker = bytes[offset];
    const uint8_t kind = marker >> 4;
    count = 0;
    payload = 0;
    const bool container = kind == 0xA || kind == 0xC || kind == 0xD;
    const bool blob = kind == 0x4 || kind == 0x5 || kind == 0x6;
    if (!container && !blob) return true;
    uint64_t n = marker & 0x0F;
    uint64_t pos = offset + 1;
    if (n == 0x0F) {
      if (pos >= offsetTable) return false;
      const uint8_t intMarker = bytes[pos];
      if ((intMarker >> 4) != 0x1) return false;
      const unsigned width = 1u << (intMarker & 0x0F);
      if (width > 8 || pos + 1 + width > offsetTable) return false;
      n = read_be(bytes.data() + pos + 1, width);
      pos += 1 + width;
    }
    if (n > offsetTable) return false;
    if (blob) {
      payload = kind == 0x6 ? n * 2 : n;
      if (payload > offsetTable - pos) return false;
      return kind == 0x4 || !holds_nul(pos, payload, kind == 0x6 ? 2 : 1);
    }
    const uint64_t refs = kind == 0xD ? n * 2 : n;
    if (refs > (offsetTable - pos) / refSize) return false;
    first = pos;
    count = refs;
    return true;
  }

  // libplist asserts (ending the process) when a string or key holds a NUL character.
  bool holds_nul(uint64_t pos, uint64_t length, unsigned unit) const {
    for (uint64_t i = 0; i + unit <= length; i += unit) {
      bool zero = true;
      for (unsigned k = 0; k < unit; ++k) zero = zero && bytes[pos + i + k] == 0;
      if (zero) return true;
    }
    return false;
  }

  uint64_t ref_at(uint64_t pos, uint64_t i) const { return read_be(bytes.data() + pos + i * refSize, refSize); }
};

enum class Mark : uint8_t { unvisited, inProgress, done };

struct Walk {
  const BinaryPlist& plist;
  PlistLimits limits;
  std::vector<Mark> marks;
  std::vector<uint64_t> expanded;  // values an object becomes once its references are copied
  std::vector<uint64_t> weight;    // payload bytes of those copies
  std::vector<int> height;

  // Recursion is bounded by maxDepth: deeper nesting fails before going further.
  bool visit(uint64_t index, int depth) {
    if (index >= plist.objectCount || depth > limits.maxDepth) return false;
    if (marks[index] == Mark::done) return depth + height[index] - 1 <= limits.maxDepth;
    if (marks[index] == Mark::inProgress) return false;  // a reference cycle
    marks[index] = Mark::inProgress;
    uint64_t first = 0, count = 0, payload = 0;
    if (!plist.describe(index, first, count, payload)) return false;
    uint64_t total = 1, bytes = payload;
    int tallest = 0;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t child = plist.ref_at(first, i);
      if (!visit(child, depth + 1)) return false;
      total += expanded[child];
      bytes += weight[child];
      tallest = std::max(tallest, height[child]);
      if (total > limits.maxObjects || bytes > limits.maxBytes) return false;
    }
    if (bytes > limits.maxBytes) return false;
    expanded[index] = total;
    weight[index] = bytes;
    height[index] = tallest + 1;
    marks[index] = Mark::done;
    return true;
  }
};

// A character reference to U+0000 ("&#0;", "&#x00;" ...).
bool refers_to_nul(std::string_view text) {
  for (size_t i = text.find("&#"); i != std::string_view::npos; i = text.find("&#", i + 2)) {
    size_t j = i + 2;
    if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) ++j;
    const size_t digits = j;
    while (j < text.size() && text[j] == '0') ++j;
    if (j > digits && j < text.size() && text[j] == ';') return true;
  }
  return false;
}

std::string_view element_name(std::string_view tag) {
  const size_t end = tag.find_first_of(" \t\r\n/");
  return tag.substr(0, end);
}

}  // namespace

bool binary_plist_within_limits(std::span<const uint8_t> bytes, PlistLimits limits) {
  BinaryPlist plist{bytes};
  if (!plist.parse_trailer()) return false;
  if (plist.objectCount > limits.maxObjects) return false;
  Walk walk{plist, limits, std::vector<Mark>(plist.objectCount, Mark::unvisited),
            std::vector<uint64_t>(plist.objectCount, 0), std::vector<uint64_t>(plist.objectCount, 0),
            std::vector<int>(plist.objectCount, 0)};
  return walk.visit(plist.topObject, 1);
}

bool xml_plist_within_limits(std::span<const uint8_t> bytes, PlistLimits limits) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // libplist asserts (ending the process) on a NUL inside text; XML allows none anyway.
  if (text.find('\0') != std::string_view::npos || refers_to_nul(text)) return false;
  std::vector<std::string_view> open;
  size_t elements = 0;
  size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    size_t end;
    if (rest.starts_with("<!--")) {
      end = text.find("-->", i + 4);
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      end = text.find("]]>", i + 9);
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    if (rest.starts_with("<?")) {
      end = text.find("?>", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
      continue;
    }
    // A tag: find its end outside quoted attribute values.
    char quote = 0;
    size_t j = i + 1;
    for (; j < text.size(); ++j) {
      const char c = text[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (j >= text.size()) return true;  // an unterminated tag: libplist refuses it without nesting
    const std::string_view tag = text.substr(i + 1, j - i - 1);
    const bool closing = tag.starts_with('/');
    const bool selfClosing = tag.ends_with('/');
    const std::string_view name = element_name(closing ? tag.substr(1) : tag);
    if (closing) {
      // Only a close tag that matches the open element counts: a stray one cannot hide nesting.
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    } else if (!tag.starts_with('!')) {
      if (++elements > limits.maxObjects) return false;
      if (!selfClosing) {
        open.push_back(name);
        if (static_cast<int>(open.size()) > limits.maxDepth) return false;
      }
    }
    i = j + 1;
  }
  return true;
}

}  // namespace macsim
