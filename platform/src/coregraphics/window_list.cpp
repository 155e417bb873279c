// CGWindowListCopyWindowInfo: entries built from the window server, with per-window key overrides
// so that tests can present missing or wrongly typed values.
#include <algorithm>

#include "macsim/coregraphics.h"
#include "macsim/faults.h"

const CFStringRef kCGWindowNumber = CFSTR("kCGWindowNumber");
const CFStringRef kCGWindowOwnerPID = CFSTR("kCGWindowOwnerPID");
const CFStringRef kCGWindowOwnerName = CFSTR("kCGWindowOwnerName");
const CFStringRef kCGWindowName = CFSTR("kCGWindowName");
const CFStringRef kCGWindowBounds = CFSTR("kCGWindowBounds");
const CFStringRef kCGWindowLayer = CFSTR("kCGWindowLayer");
const CFStringRef kCGWindowAlpha = CFSTR("kCGWindowAlpha");
const CFStringRef kCGWindowIsOnscreen = CFSTR("kCGWindowIsOnscreen");

namespace {

using macsim::WindowSpec;

void set_owned(CFMutableDictionaryRef entry, CFStringRef key, CFTypeRef value) {
  CFDictionarySetValue(entry, key, value);
  CFRelease(value);
}

CFNumberRef int_number(int64_t value) { return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value); }

CFStringRef string_value(const std::string& text) {
  return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

CFDictionaryRef make_entry(const WindowSpec& w) {
  CFMutableDictionaryRef entry =
      CFDictionaryCreateMutable(nullptr, 8, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  set_owned(entry, kCGWindowNumber, int_number(w.id));
  set_owned(entry, kCGWindowOwnerPID, int_number(w.pid));
  set_owned(entry, kCGWindowOwnerName, string_value(w.owner));
  if (w.title) set_owned(entry, kCGWindowName, string_value(*w.title));
  set_owned(entry, kCGWindowBounds, CGRectCreateDictionaryRepresentation(w.bounds));
  set_owned(entry, kCGWindowLayer, int_number(w.layer));
  set_owned(entry, kCGWindowAlpha, CFNumberCreate(nullptr, kCFNumberDoubleType, &w.alpha));
  if (w.onScreen) CFDictionarySetValue(entry, kCGWindowIsOnscreen, kCFBooleanTrue);
  for (const auto& [key, value] : w.keyOverrides) {
    CFStringRef keyRef = macsim::cf_constant_string(key.c_str());
    if (value)
      CFDictionarySetValue(entry, keyRef, value.get());
    else
      CFDictionaryRemoveValue(entry, keyRef);
  }
  return entry;
}

std::vector<WindowSpec> select(const std::vector<WindowSpec>& all, CGWindowListOption option, CGWindowID relative) {
  std::vector<WindowSpec> chosen;
  const bool onScreenOnly = option & kCGWindowListOptionOnScreenOnly;
  const bool above = option & kCGWindowListOptionOnScreenAboveWindow;
  const bool below = option & kCGWindowListOptionOnScreenBelowWindow;
  const bool including = option & kCGWindowListOptionIncludingWindow;
  auto relativeIt = std::find_if(all.begin(), all.end(), [&](const WindowSpec& w) { return w.id == relative; });

  if (above || below) {
    // Windows in front of (above) or behind (below) the relative window; all on-screen windows
    // when that window is unknown, as the platform does for kCGNullWindowID.
    for (auto it = all.begin(); it != all.end(); ++it) {
      if (it == relativeIt) {
        if (including) chosen.push_back(*it);
        continue;
      }
      if (!it->onScreen) continue;
      const bool inFront = relativeIt == all.end() || it < relativeIt;
      if ((above && inFront) || (below && !inFront) || relativeIt == all.end()) chosen.push_back(*it);
    }
  } else if (including) {
    if (relativeIt != all.end()) chosen.push_back(*relativeIt);
  } else {
    for (const auto& w : all)
      if (!onScreenOnly || w.onScreen) chosen.push_back(w);
  }
  if (option & kCGWindowListExcludeDesktopElements)
    std::erase_if(chosen, [](const WindowSpec& w) { return w.desktopElement; });
  return chosen;
}

}  // namespace

CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
  if (macsim::fault_point("CGWindowListCopyWindowInfo").is_null()) return nullptr;
  const auto windows = select(macsim::window_server().windows(), option, relativeToWindow);
  CFMutableArrayRef list = CFArrayCreateMutable(nullptr, static_cast<CFIndex>(windows.size()), &kCFTypeArrayCallBacks);
  for (const auto& w : windows) {
    CFDictionaryRef entry = make_entry(w);
    CFArrayAppendValue(list, entry);
    CFRelease(entry);
  }
  return list;
}

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key) {
  switch (key) {
    case kCGBaseWindowLevelKey: return INT32_MIN;
    case kCGMinimumWindowLevelKey: return INT32_MIN + 1;
    case kCGDesktopWindowLevelKey: return INT32_MIN + 20 + 5;
    case kCGDesktopIconWindowLevelKey: return INT32_MIN + 20 + 5 + 20;
    case kCGNormalWindowLevelKey: return 0;
    case kCGFloatingWindowLevelKey: return 3;
    case kCGMaximumWindowLevelKey: return INT32_MAX - 15;
    default: return 0;
  }
}
