#include "ax_window.h"

#include <cmath>

namespace panescout {
namespace {

constexpr double kNoMatchScore = 1e18;

template <class T>
bool axValueTo(CFTypeRef value, AXValueType type, T& out) {
  if (!value || CFGetTypeID(value) != AXValueGetTypeID()) return false;
  return AXValueGetValue(static_cast<AXValueRef>(value), type, &out);
}

CGPoint centre(CGRect rect) { return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2}; }

// How far a window lies from the frame sought: the size differences plus the distance of centres.
double matchScore(CGPoint position, CGSize size, CGRect frame) {
  const CGPoint a = centre({position, size});
  const CGPoint b = centre(frame);
  return std::fabs(size.width - frame.size.width) + std::fabs(size.height - frame.size.height) +
         std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

CFHandle CopyAttribute(AXUIElementRef element, CFStringRef attribute) {
  CFTypeRef value = nullptr;
  if (AXUIElementCopyAttributeValue(element, attribute, &value) != kAXErrorSuccess) {
    // A failing call leaves nothing owned, but a value it handed out anyway is still ours.
    if (value) CFRelease(value);
    return {};
  }
  return CFHandle::adopt(value);
}

macsim::CFRef<CFArrayRef> CopyAttributeArray(AXUIElementRef element, CFStringRef attribute, CFIndex maxValues) {
  CFArrayRef values = nullptr;
  if (AXUIElementCopyAttributeValues(element, attribute, 0, maxValues, &values) != kAXErrorSuccess) {
    if (values) CFRelease(values);
    return {};
  }
  if (values && CFGetTypeID(values) != CFArrayGetTypeID()) {
    CFRelease(values);
    return {};
  }
  return macsim::CFRef<CFArrayRef>::adopt(values);
}

AXUIElementRef AsElement(CFTypeRef value) {
  return value && CFGetTypeID(value) == AXUIElementGetTypeID() ? static_cast<AXUIElementRef>(value) : nullptr;
}

bool AXValueToCGPoint(CFTypeRef value, CGPoint& point) { return axValueTo(value, kAXValueCGPointType, point); }
bool AXValueToCGSize(CFTypeRef value, CGSize& size) { return axValueTo(value, kAXValueCGSizeType, size); }
bool AXValueToCGRect(CFTypeRef value, CGRect& rect) { return axValueTo(value, kAXValueCGRectType, rect); }

std::optional<std::string> AsString(CFTypeRef value) {
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
  return macsim::cf_string(static_cast<CFStringRef>(value));
}

AXElementHandle FindAXWindowForCGWindow(pid_t pid, CGRect frame) {
  auto app = AXElementHandle::adopt(AXUIElementCreateApplication(pid));
  if (!app) return {};
  auto windows = CopyAttributeArray(app.get(), kAXWindowsAttribute, kMaxWindowsRead);
  if (!windows) return {};

  double bestScore = kNoMatchScore;
  AXUIElementRef best = nullptr;
  const CFIndex count = CFArrayGetCount(windows.get());
  for (CFIndex i = 0; i < count; ++i) {
    AXUIElementRef window = AsElement(CFArrayGetValueAtIndex(windows.get(), i));
    if (!window) continue;
    CGPoint position;
    CGSize size;
    if (!AXValueToCGPoint(CopyAttribute(window, kAXPositionAttribute).get(), position) ||
        !AXValueToCGSize(CopyAttribute(window, kAXSizeAttribute).get(), size))
      continue;
    const double score = matchScore(position, size, frame);
    if (score < bestScore) {
      bestScore = score;
      best = window;
    }
  }
  // The array holds `best` until the handle below has its own reference.
  return AXElementHandle::retain(best);
}

}  // namespace panescout
