#include "desktop_placement.h"

#include <cmath>
#include <cstdio>

#include "macsim/appkit_screen.h"

namespace deskanchor {
namespace {

double channel(double component) {
  const double clamped = std::isnan(component) ? 0.0 : std::fmin(std::fmax(component, 0.0), 1.0);
  return std::round(clamped * 255.0);  // std::round rounds halves away from zero
}

}  // namespace

int PositionCode(CFDictionaryRef options) {
  CFTypeRef scaling = options ? CFDictionaryGetValue(options, NSWorkspaceDesktopImageScalingKey) : nullptr;
  if (!scaling || CFGetTypeID(scaling) != CFNumberGetTypeID()) return kPositionFill;
  int64_t raw = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(scaling), kCFNumberSInt64Type, &raw);
  switch (static_cast<uint64_t>(raw)) {
    case NSImageScaleProportionallyDown: return kPositionFit;
    case NSImageScaleAxesIndependently: return kPositionStretched;
    case NSImageScaleNone: return kPositionCentered;
    default: break;
  }
  CFTypeRef clipping = CFDictionaryGetValue(options, NSWorkspaceDesktopImageAllowClippingKey);
  if (!clipping || CFGetTypeID(clipping) != CFBooleanGetTypeID()) return kPositionFill;
  return CFBooleanGetValue(static_cast<CFBooleanRef>(clipping)) ? kPositionFill : kPositionFit;
}

std::string BackgroundColor(CFDictionaryRef options) {
  CFTypeRef fill = options ? CFDictionaryGetValue(options, NSWorkspaceDesktopImageFillColorKey) : nullptr;
  if (!fill || CFGetTypeID(fill) != NSColor::typeID()) return kNoBackground;
  const auto srgb = static_cast<const NSColor*>(fill)->colorUsingColorSpace(NSColorSpace::sRGBColorSpace());
  if (!srgb) return kNoBackground;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(channel(srgb.get()->redComponent())),
                static_cast<unsigned>(channel(srgb.get()->greenComponent())),
                static_cast<unsigned>(channel(srgb.get()->blueComponent())));
  return text;
}

}  // namespace deskanchor
