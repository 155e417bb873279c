// CFURL: the text of a URL, its scheme, and the decoded path of a file URL.
#include <optional>
#include <string>

#include "cf_types.h"
#include "macsim/corefoundation_url.h"

namespace {

struct CFURLImpl final : __CFURL {
  explicit CFURLImpl(std::string value)
      : __CFURL(CFURLGetTypeID()),
        text(std::move(value)),
        string(macsim::CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8))) {}
  bool equals(const CFObject& other) const override {
    return other.typeID() == typeID() && static_cast<const CFURLImpl&>(other).text == text;
  }
  CFHashCode hash() const override { return std::hash<std::string>{}(text); }
  const std::string text;
  const macsim::CFRef<CFStringRef> string;  // what CFURLGetString hands out
};

const CFURLImpl* as_url(CFURLRef url, const char* function) {
  return macsim::cf_cast<CFURLImpl>(url, CFURLGetTypeID(), function);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool valid_url_text(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7F || c >= 0x80) return false;
    if (c == '%' && (i + 2 >= text.size() + 0 || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0))
      return false;
  }
  return true;
}

// The scheme (lowercase), when the text begins with a valid one.
std::optional<std::string> scheme_of(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(i > 0 && other)) return std::nullopt;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return scheme;
}

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra;
    uint32_t minimum;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, minimum = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i <= extra) return false;
    uint32_t code = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool is_unreserved_path_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

CFTypeID CFURLGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFURL");
  return id;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef) {
  if (!text) return nullptr;
  std::string s = macsim::cf_string(text);
  if (!valid_url_text(s) || !scheme_of(s)) return nullptr;
  return new CFURLImpl(std::move(s));
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle, Boolean isDirectory) {
  if (!path) return nullptr;
  const std::string p = macsim::cf_string(path);
  if (!p.starts_with('/')) return nullptr;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "file://";
  for (unsigned char c : p) {
    if (is_unreserved_path_byte(c)) {
      text += static_cast<char>(c);
    } else {
      text += '%';
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  if (isDirectory && !text.ends_with('/')) text += '/';
  return new CFURLImpl(std::move(text));
}

CFStringRef CFURLGetString(CFURLRef url) {
  return as_url(url, "CFURLGetString")->string.get();
}

CFStringRef CFURLCopyScheme(CFURLRef url) {
  const auto scheme = scheme_of(as_url(url, "CFURLCopyScheme")->text);
  return scheme ? CFStringCreateWithCString(nullptr, scheme->c_str(), kCFStringEncodingUTF8) : nullptr;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle) {
  const std::string& text = as_url(url, "CFURLCopyFileSystemPath")->text;
  if (scheme_of(text) != "file") return nullptr;
  std::string_view rest(text);
  rest.remove_prefix(5);  // "file:"
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return nullptr;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (!rest.starts_with('/')) return nullptr;
  std::string decoded;
  decoded.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      decoded += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      i += 2;
    } else {
      decoded += rest[i];
    }
  }
  if (decoded.find('\0') != std::string::npos || !valid_utf8(decoded)) return nullptr;
  while (decoded.size() > 1 && decoded.ends_with('/')) decoded.pop_back();
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const uint8_t*>(decoded.data()),
                                 static_cast<CFIndex>(decoded.size()), kCFStringEncodingUTF8, false);
}
