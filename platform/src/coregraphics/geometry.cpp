// CGRect helpers and the bounds dictionary of window-list entries.
#include <algorithm>
#include <cmath>
#include <limits>

#include "macsim/coregraphics.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// Rectangles with negative sizes describe the same area as their standardised form.
CGRect standardized(CGRect r) {
  if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
  if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
  return r;
}

bool read_number(CFDictionaryRef dictionary, const char* key, double& out) {
  CFTypeRef value = CFDictionaryGetValue(dictionary, macsim::cf_constant_string(key));
  if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return false;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &out);
  return true;
}
}  // namespace

const CGRect CGRectNull = {{kInf, kInf}, {0, 0}};
const CGRect CGRectZero = {{0, 0}, {0, 0}};

bool CGRectIsNull(CGRect rect) { return std::isinf(rect.origin.x) || std::isinf(rect.origin.y); }
bool CGRectIsEmpty(CGRect rect) { return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0; }
CGFloat CGRectGetMinX(CGRect r) { return standardized(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return standardized(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) { r = standardized(r); return r.origin.x + r.size.width; }
CGFloat CGRectGetMaxY(CGRect r) { r = standardized(r); return r.origin.y + r.size.height; }
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

bool CGRectContainsPoint(CGRect rect, CGPoint p) {
  if (CGRectIsNull(rect)) return false;
  return p.x >= CGRectGetMinX(rect) && p.x < CGRectGetMaxX(rect) && p.y >= CGRectGetMinY(rect) && p.y < CGRectGetMaxY(rect);
}

CGRect CGRectIntersection(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
  const double x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
  const double y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
  const double x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
  const double y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
  if (x1 <= x0 || y1 <= y0) return CGRectNull;
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsNull(CGRectIntersection(a, b)); }

bool CGRectEqualToRect(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
  a = standardized(a), b = standardized(b);
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef dictionary, CGRect* rect) {
  if (!dictionary || !rect || CFGetTypeID(dictionary) != CFDictionaryGetTypeID()) return false;
  double x, y, w, h;
  if (!read_number(dictionary, "X", x) || !read_number(dictionary, "Y", y) || !read_number(dictionary, "Width", w) ||
      !read_number(dictionary, "Height", h))
    return false;
  *rect = CGRectMake(x, y, w, h);
  return true;
}

CFDictionaryRef CGRectCreateDictionaryRepresentation(CGRect rect) {
  const double values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  const char* names[] = {"X", "Y", "Width", "Height"};
  CFMutableDictionaryRef dictionary =
      CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (int i = 0; i < 4; ++i) {
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberDoubleType, &values[i]);
    CFDictionarySetValue(dictionary, macsim::cf_constant_string(names[i]), number);
    CFRelease(number);
  }
  return dictionary;
}
