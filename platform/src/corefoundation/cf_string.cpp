#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "cf_types.h"

namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Validates UTF-8 and counts the UTF-16 units the text needs; -1 when the bytes are not UTF-8.
CFIndex utf16_length(std::string_view text) {
  CFIndex units = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, minimum = 0x10000;
    } else {
      return -1;
    }
    if (i + extra >= text.size()) return -1;  // truncated sequence
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return -1;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    units += code >= 0x10000 ? 2 : 1;
    i += extra + 1;
  }
  return units;
}

bool encodable(std::string_view text, CFStringEncoding encoding) {
  if (encoding == kCFStringEncodingUTF8) return utf16_length(text) >= 0;
  if (encoding == kCFStringEncodingASCII) return is_ascii(text);
  return false;
}

const CFStringImpl* as_string(CFStringRef text, const char* function) {
  return macsim::cf_cast<CFStringImpl>(text, CFStringGetTypeID(), function);
}

}  // namespace

CFStringImpl::CFStringImpl(std::string text) : __CFString(CFStringGetTypeID()), utf8(std::move(text)) {}
CFStringImpl::CFStringImpl(std::string text, Immortal) : __CFString(CFStringGetTypeID(), Immortal{}), utf8(std::move(text)) {}

bool CFStringImpl::equals(const CFObject& other) const { return utf8 == static_cast<const CFStringImpl&>(other).utf8; }
CFHashCode CFStringImpl::hash() const { return std::hash<std::string>{}(utf8); }

CFTypeID CFStringGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CFString");
  return id;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
  if (!text || !encodable(text, encoding)) return nullptr;
  return new CFStringImpl(text);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const uint8_t* bytes, CFIndex length, CFStringEncoding encoding,
                                    Boolean) {
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  if (!encodable(text, encoding)) return nullptr;
  return new CFStringImpl(std::move(text));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef text) {
  return new CFStringImpl(as_string(text, "CFStringCreateCopy")->utf8);
}

CFIndex CFStringGetLength(CFStringRef text) { return utf16_length(as_string(text, "CFStringGetLength")->utf8); }

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  const auto& utf8 = as_string(text, "CFStringGetCString")->utf8;
  if (!buffer || bufferSize <= 0 || static_cast<size_t>(bufferSize) < utf8.size() + 1) return false;
  if (!encodable(utf8, encoding)) return false;
  std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding) {
  const auto& utf8 = as_string(text, "CFStringGetCStringPtr")->utf8;
  return encoding == kCFStringEncodingUTF8 ? utf8.c_str() : nullptr;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags) {
  const int order = as_string(a, "CFStringCompare")->utf8.compare(as_string(b, "CFStringCompare")->utf8);
  return order < 0 ? kCFCompareLessThan : order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

Boolean CFStringHasPrefix(CFStringRef text, CFStringRef prefix) {
  return std::string_view(as_string(text, "CFStringHasPrefix")->utf8)
      .starts_with(as_string(prefix, "CFStringHasPrefix")->utf8);
}

Boolean CFStringHasSuffix(CFStringRef text, CFStringRef suffix) {
  return std::string_view(as_string(text, "CFStringHasSuffix")->utf8)
      .ends_with(as_string(suffix, "CFStringHasSuffix")->utf8);
}

namespace macsim {

CFStringRef cf_constant_string(const char* text) {
  static auto* mutex = new std::mutex;
  static auto* interned = new std::unordered_map<std::string, CFStringRef>;  // leaked with the strings
  std::lock_guard lock(*mutex);
  auto [it, inserted] = interned->try_emplace(text, nullptr);
  if (inserted) it->second = new CFStringImpl(text, CFObject::Immortal{});
  return it->second;
}

std::string cf_string(CFStringRef text) { return text ? as_string(text, "cf_string")->utf8 : std::string(); }

}  // namespace macsim
