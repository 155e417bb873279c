#include "window_list.h"

namespace panescout {
namespace {

constexpr CGWindowListOption kOnScreenListOptions = kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;
constexpr CGWindowListOption kSingleWindowListOptions =
    kCGWindowListOptionIncludingWindow | kCGWindowListExcludeDesktopElements;

template <class Ref>
Ref valueOfType(CFDictionaryRef entry, CFStringRef key, CFTypeID type) {
  CFTypeRef value = CFDictionaryGetValue(entry, key);
  return value && CFGetTypeID(value) == type ? static_cast<Ref>(value) : nullptr;
}

std::optional<int32_t> readInt32(CFDictionaryRef entry, CFStringRef key) {
  CFNumberRef number = valueOfType<CFNumberRef>(entry, key, CFNumberGetTypeID());
  int32_t value = 0;
  if (!number) return std::nullopt;
  CFNumberGetValue(number, kCFNumberSInt32Type, &value);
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

WindowListEntry readEntry(CFTypeRef value) {
  WindowListEntry result;
  if (!value || CFGetTypeID(value) != CFDictionaryGetTypeID()) return result;
  auto entry = static_cast<CFDictionaryRef>(value);
  result.number = readInt32(entry, kCGWindowNumber);
  result.ownerPid = readInt32(entry, kCGWindowOwnerPID);
  result.bounds = readBounds(entry);
  result.name = readString(entry, kCGWindowName);
  result.ownerName = readString(entry, kCGWindowOwnerName);
  result.layer = readInt32(entry, kCGWindowLayer);
  return result;
}

}  // namespace

std::optional<std::vector<WindowListEntry>> ReadOnScreenWindows() {
  auto list = macsim::CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(kOnScreenListOptions, kCGNullWindowID));
  if (!list) return std::nullopt;
  std::vector<WindowListEntry> entries;
  const CFIndex count = CFArrayGetCount(list.get());
  entries.reserve(static_cast<size_t>(count));
  for (CFIndex i = 0; i < count; ++i) entries.push_back(readEntry(CFArrayGetValueAtIndex(list.get(), i)));
  return entries;
}

std::optional<WindowListEntry> ReadSingleWindow(CGWindowID id) {
  auto list = macsim::CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(kSingleWindowListOptions, id));
  if (!list || CFArrayGetCount(list.get()) == 0) return std::nullopt;
  return readEntry(CFArrayGetValueAtIndex(list.get(), 0));
}

}  // namespace panescout
