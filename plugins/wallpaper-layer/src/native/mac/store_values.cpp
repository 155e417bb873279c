#include "store_values.h"

namespace deskanchor {
namespace {

void collect(CFTypeRef value, std::vector<std::string>& strings, int depth) {
  if (!value || depth > kCollectMaxDepth || strings.size() >= kCollectMaxStrings) return;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    strings.push_back(macsim::cf_string(static_cast<CFStringRef>(value)));
  } else if (type == CFArrayGetTypeID()) {
    const auto array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) collect(CFArrayGetValueAtIndex(array, i), strings, depth + 1);
  } else if (type == CFDictionaryGetTypeID()) {
    const auto dictionary = static_cast<CFDictionaryRef>(value);
    std::vector<CFTypeRef> values(static_cast<size_t>(CFDictionaryGetCount(dictionary)));
    CFDictionaryGetKeysAndValues(dictionary, nullptr, values.data());
    for (CFTypeRef v : values) collect(v, strings, depth + 1);
  }
}

}  // namespace

bool IsA(CFTypeRef value, CFTypeID type) { return value && CFGetTypeID(value) == type; }

CFTypeRef ValueOfType(CFTypeRef dictionary, const char* key, CFTypeID type) {
  if (!IsA(dictionary, CFDictionaryGetTypeID())) return nullptr;
  const auto k = macsim::CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(dictionary), k.get());
  return IsA(value, type) ? value : nullptr;
}

CFDictionaryRef DictionaryAt(CFTypeRef d, const char* key) {
  return static_cast<CFDictionaryRef>(ValueOfType(d, key, CFDictionaryGetTypeID()));
}
CFArrayRef ArrayAt(CFTypeRef d, const char* key) { return static_cast<CFArrayRef>(ValueOfType(d, key, CFArrayGetTypeID())); }
CFStringRef StringAt(CFTypeRef d, const char* key) {
  return static_cast<CFStringRef>(ValueOfType(d, key, CFStringGetTypeID()));
}

CFTypeRef ChoiceIn(CFTypeRef record) {
  if (!IsA(record, CFDictionaryGetTypeID())) return nullptr;
  const auto dictionary = static_cast<CFDictionaryRef>(record);
  CFTypeRef holder = CFDictionaryGetValue(dictionary, CFSTR("Desktop"));
  if (!holder) holder = CFDictionaryGetValue(dictionary, CFSTR("Linked"));
  CFDictionaryRef content = DictionaryAt(holder, "Content");
  CFArrayRef choices = ArrayAt(content, "Choices");
  if (!choices || CFArrayGetCount(choices) == 0) return nullptr;
  return CFArrayGetValueAtIndex(choices, 0);
}

void CollectStrings(CFTypeRef value, std::vector<std::string>& strings) { collect(value, strings, 0); }

}  // namespace deskanchor
