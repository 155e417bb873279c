// Reading accessibility windows: attribute copies that own their result, value conversions that
// check the value's kind, and the match of a CoreGraphics window to its accessibility window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "macsim/accessibility.h"
#include "macsim/coregraphics.h"

namespace panescout {

// The most windows read from an application's "AXWindows", from index 0.
inline constexpr CFIndex kMaxWindowsRead = 1000;

using CFHandle = macsim::CFRef<CFTypeRef>;
using AXElementHandle = macsim::CFRef<AXUIElementRef>;

// The attribute's value, or empty when it cannot be copied.
CFHandle CopyAttribute(AXUIElementRef element, CFStringRef attribute);
// Up to `maxValues` elements of an array attribute from index 0, or empty.
macsim::CFRef<CFArrayRef> CopyAttributeArray(AXUIElementRef element, CFStringRef attribute, CFIndex maxValues);

// The value as an element when it is one.
AXUIElementRef AsElement(CFTypeRef value);
// Each writes its target only when the value is an AXValue of its kind.
bool AXValueToCGPoint(CFTypeRef value, CGPoint& point);
bool AXValueToCGSize(CFTypeRef value, CGSize& size);
bool AXValueToCGRect(CFTypeRef value, CGRect& rect);
std::optional<std::string> AsString(CFTypeRef value);

// An observer's refcon carries the process it observes.
inline void* RefconOf(pid_t pid) { return reinterpret_cast<void*>(static_cast<intptr_t>(pid)); }
inline pid_t PidOf(void* refcon) { return static_cast<pid_t>(reinterpret_cast<intptr_t>(refcon)); }

// The accessibility window of `pid` whose frame best matches `frame`, however far off; empty when
// the application has no readable window.
AXElementHandle FindAXWindowForCGWindow(pid_t pid, CGRect frame);

}  // namespace panescout
