#include "node_support/window_list_entry.h"

namespace node_support {
namespace {

template <class Ref>
Ref valueOfType(CFDictionaryRef entry, CFStringRef key, CFTypeID type) {
  CFTypeRef value = CFDictionaryGetValue(entry, key);
  return value && CFGetTypeID(value) == type ? static_cast<Ref>(value) : nullptr;
}

template <class Int>
std::optional<Int> readInteger(CFDictionaryRef entry, CFStringRef key, CFNumberType type) {
  CFNumberRef number = valueOfType<CFNumberRef>(entry, key, CFNumberGetTypeID());
  if (!number) return std::nullopt;
  Int value = 0;
  CFNumberGetValue(number, type, &value);  // a value out of range keeps its low bits
  return value;
}

std::optional<std::string> readString(CFDictionaryRef entry, CFStringRef key) {
  CFStringRef text = valueOfType<CFStringRef>(entry, key, CFStringGetTypeID());
  if (!text) return std::nullopt;
  return macsim::cf_string(text);
}

std::optional<CGRect> readBounds(CFDictionaryRef entry) {
  CFDictionaryRef bounds = valueOfType<CFDictionaryRef>(entry, kCGWindowBounds, CFDictionaryGetTypeID());
  CGRect rect = CGRectZero;
  if (!bounds || !CGRectMakeWithDictionaryRepresentation(bounds, &rect)) return std::nullopt;
  return rect;
}

}  // namespace

WindowListEntry ReadWindowListEntry(CFTypeRef element) {
  WindowListEntry result;
  if (!element || CFGetTypeID(element) != CFDictionaryGetTypeID()) return result;
  auto entry = static_cast<CFDictionaryRef>(element);
  result.number = readInteger<int64_t>(entry, kCGWindowNumber, kCFNumberSInt64Type);
  result.ownerPid = readInteger<int32_t>(entry, kCGWindowOwnerPID, kCFNumberSInt32Type);
  result.bounds = readBounds(entry);
  result.name = readString(entry, kCGWindowName);
  result.ownerName = readString(entry, kCGWindowOwnerName);
  result.layer = readInteger<int32_t>(entry, kCGWindowLayer, kCFNumberSInt32Type);
  return result;
}

std::optional<std::vector<WindowListEntry>> CopyWindowList(CGWindowListOption option, CGWindowID relativeToWindow) {
  auto list = macsim::CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(option, relativeToWindow));
  if (!list) return std::nullopt;
  std::vector<WindowListEntry> entries;
  const CFIndex count = CFArrayGetCount(list.get());
  entries.reserve(static_cast<size_t>(count));
  for (CFIndex i = 0; i < count; ++i) entries.push_back(ReadWindowListEntry(CFArrayGetValueAtIndex(list.get(), i)));
  return entries;
}

}  // namespace node_support
