// Property lists through libplist, after the depth and size checks of plist_limits.
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_set>

#include "cf_types.h"
#include "macsim/corefoundation_propertylist.h"
#include "macsim/faults.h"
#include "plist_limits.h"

namespace {

using macsim::CFRef;

struct PlistNode {
  plist_t node = nullptr;
  ~PlistNode() {
    if (node) plist_free(node);
  }
};

struct Converter {
  CFIndex objects = 0;

  CFTypeRef convert(plist_t node, int depth) {
    if (!node || depth > kCFPropertyListMaxDepth || ++objects > kCFPropertyListMaxObjects) return nullptr;
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
      }
      case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        const auto signedValue = static_cast<int64_t>(value);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &signedValue);
      }
      case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        const auto signedValue = static_cast<int64_t>(value);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &signedValue);
      }
      case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
      }
      case PLIST_STRING:
      case PLIST_KEY: {
        char* text = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
          plist_get_string_val(node, &text);
        else
          plist_get_key_val(node, &text);
        if (!text) return nullptr;
        CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
        std::free(text);
        return s;
      }
      case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        CFDataRef d = CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(bytes), static_cast<CFIndex>(length));
        std::free(bytes);
        return d;
      }
      case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return CFDateCreate(nullptr, sec + usec / 1e6);
      }
      case PLIST_ARRAY: {
        const uint32_t n = plist_array_get_size(node);
        CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (uint32_t i = 0; i < n; ++i) {
          CFTypeRef value = convert(plist_array_get_item(node, i), depth + 1);
          if (!value) {
            CFRelease(array);
            return nullptr;
          }
          CFArrayAppendValue(array, value);
          CFRelease(value);
        }
        return array;
      }
      case PLIST_DICT: {
        // Built directly: CFDictionarySetValue searches linearly, which a large untrusted
        // dictionary would turn into quadratic work.
        auto* dict = new CFDictionaryImpl(false);
        std::unordered_set<std::string> seen;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
          char* key = nullptr;
          plist_t value = nullptr;
          plist_dict_next_item(node, it, &key, &value);
          if (!key) break;
          std::string keyText(key);
          std::free(key);
          // A key that is not text (invalid UTF-8) makes the whole list invalid, as a value does.
          auto keyString =
              CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, keyText.c_str(), kCFStringEncodingUTF8));
          CFTypeRef converted = keyString ? convert(value, depth + 1) : nullptr;
          if (!converted) {
            ok = false;
            break;
          }
          if (!seen.insert(keyText).second) {  // a repeated key: the later value wins
            auto* entry = dict->find(keyString.get());
            CFRelease(entry->value);
            entry->value = converted;
            continue;
          }
          dict->entries.push_back({keyString.detach(), converted});
        }
        std::free(it);
        if (!ok) {
          CFRelease(dict);
          return nullptr;
        }
        return dict;
      }
      default:
        return nullptr;
    }
  }
};

void set_error(CFStringRef* error, const char* text) {
  if (error) *error = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

}  // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags,
                                               CFPropertyListFormat* format, CFStringRef* error) {
  if (error) *error = nullptr;
  if (macsim::fault_point("CFPropertyListCreateWithData").is_null()) return set_error(error, "fault"), nullptr;
  if (!data) return set_error(error, "no data"), nullptr;
  const CFIndex length = CFDataGetLength(data);
  if (length <= 0 || length > kCFPropertyListMaxBytes) return set_error(error, "size out of range"), nullptr;
  const std::span<const uint8_t> bytes(CFDataGetBytePtr(data), static_cast<size_t>(length));
  const macsim::PlistLimits limits{kCFPropertyListMaxDepth, static_cast<size_t>(kCFPropertyListMaxObjects),
                                   static_cast<size_t>(kCFPropertyListMaxBytes)};
  const bool binary = bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
  PlistNode root;
  if (binary) {
    if (!macsim::binary_plist_within_limits(bytes, limits)) return set_error(error, "malformed or too large"), nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root.node);
  } else {
    if (!macsim::xml_plist_within_limits(bytes, limits)) return set_error(error, "nested too deeply"), nullptr;
    plist_from_xml(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root.node);
  }
  if (!root.node) return set_error(error, "not a property list"), nullptr;
  CFTypeRef result = Converter{}.convert(root.node, 1);
  if (!result) return set_error(error, "nested too deeply or too large"), nullptr;
  if (format) *format = binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0;
  return result;
}
