// NSScreen over the online displays, display UUIDs, colours and the workspace's desktop pictures.
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "macsim/appkit_screen.h"
#include "macsim/appkit_window.h"
#include "macsim/appkit_workspace.h"
#include "macsim/faults.h"
#include "macsim/world.h"

const CFStringRef NSWorkspaceDesktopImageScalingKey = CFSTR("NSWorkspaceDesktopImageScalingKey");
const CFStringRef NSWorkspaceDesktopImageAllowClippingKey = CFSTR("NSWorkspaceDesktopImageAllowClippingKey");
const CFStringRef NSWorkspaceDesktopImageFillColorKey = CFSTR("NSWorkspaceDesktopImageFillColorKey");

namespace {

struct DesktopPicture {
  macsim::CFRef<CFURLRef> url;
  macsim::CFRef<CFDictionaryRef> options;
};

struct ScreenSettings {
  std::mutex mutex;
  std::map<CGDirectDisplayID, DesktopPicture> pictures;
  std::map<CGDirectDisplayID, std::optional<std::string>> uuids;  // set by tests; others derived
};

ScreenSettings& settings() {
  static auto* s = new ScreenSettings;
  return *s;
}

const bool g_reset_registered = macsim::world().addResetHook("screens", [] {
  std::map<CGDirectDisplayID, DesktopPicture> old;  // released outside the lock
  std::lock_guard lock(settings().mutex);
  old.swap(settings().pictures);
  settings().uuids.clear();
});

std::optional<std::string> uuid_text(CGDirectDisplayID display) {
  std::lock_guard lock(settings().mutex);
  auto it = settings().uuids.find(display);
  if (it != settings().uuids.end()) return it->second;
  char text[37];
  std::snprintf(text, sizeof text, "5A1E0000-0000-4000-8000-%012X", display);
  return std::string(text);
}

// Display P3 to sRGB: both use the sRGB transfer curve; the primaries differ.
double to_linear(double v) {
  const double a = std::fabs(v);
  const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
  return std::copysign(l, v);
}
double from_linear(double v) {
  const double a = std::fabs(v);
  const double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
  return std::copysign(e, v);
}

}  // namespace

// ---- screens ----

NSScreen::NSScreen(macsim::DisplaySpec display, CGRect primaryBounds)
    : frame_(CGRectMake(display.bounds.origin.x, CGRectGetMaxY(primaryBounds) - CGRectGetMaxY(display.bounds),
                        display.bounds.size.width, display.bounds.size.height)),
      scale_(display.scale),
      display_(display.id) {
  const int64_t number = display.id;
  const auto value = macsim::CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &number));
  CFTypeRef key = CFSTR("NSScreenNumber");
  CFTypeRef v = value.get();
  description_ = macsim::CFRef<CFDictionaryRef>::adopt(
      CFDictionaryCreate(nullptr, &key, &v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
  if (macsim::fault_point("NSScreen.screens").is_null()) return {};
  const auto displays = macsim::window_server().displays();
  std::vector<std::shared_ptr<NSScreen>> result;
  if (displays.empty()) return result;
  const CGRect primary = displays.front().bounds;
  for (const auto& d : displays)
    if (d.online) result.push_back(std::make_shared<NSScreen>(d, primary));
  return result;
}

std::shared_ptr<NSScreen> NSScreen::mainScreen() {
  auto all = screens();
  return all.empty() ? nullptr : all.front();
}

CFUUIDRef CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display) {
  if (macsim::fault_point("CGDisplayCreateUUIDFromDisplayID").is_null()) return nullptr;
  if (!macsim::window_server().display(display)) return nullptr;
  const auto text = uuid_text(display);
  if (!text) return nullptr;
  const auto s = macsim::CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, text->c_str(), kCFStringEncodingUTF8));
  return CFUUIDCreateFromString(nullptr, s.get());
}

// ---- colours ----

const NSColorSpace* NSColorSpace::sRGBColorSpace() {
  static const NSColorSpace space(Model::sRGB);
  return &space;
}
const NSColorSpace* NSColorSpace::displayP3ColorSpace() {
  static const NSColorSpace space(Model::displayP3);
  return &space;
}
const NSColorSpace* NSColorSpace::genericGrayColorSpace() {
  static const NSColorSpace space(Model::gray);
  return &space;
}

CFTypeID NSColor::typeID() {
  static const CFTypeID id = macsim::cf_register_type("NSColor");
  return id;
}

NSColor::NSColor(const NSColorSpace* space, double r, double g, double b, double a)
    : CFObject(typeID()), space_(space), r_(r), g_(g), b_(b), a_(a) {}

macsim::CFRef<const NSColor*> NSColor::colorWithComponents(const NSColorSpace* space, double r, double g, double b,
                                                           double alpha) {
  return macsim::CFRef<const NSColor*>::adopt(new NSColor(space, r, g, b, alpha));
}

macsim::CFRef<const NSColor*> NSColor::patternColor() {
  return macsim::CFRef<const NSColor*>::adopt(new NSColor(nullptr, 0, 0, 0, 1));
}

macsim::CFRef<const NSColor*> NSColor::colorUsingColorSpace(const NSColorSpace* space) const {
  if (macsim::fault_point("NSColor.colorUsingColorSpace").is_null()) return {};
  if (!space_ || !space || space->model() != NSColorSpace::Model::sRGB) return {};
  switch (space_->model()) {
    case NSColorSpace::Model::sRGB:
      return colorWithComponents(space, r_, g_, b_, a_);
    case NSColorSpace::Model::gray:
      return colorWithComponents(space, r_, r_, r_, a_);
    case NSColorSpace::Model::displayP3: {
      const double r = to_linear(r_), g = to_linear(g_), b = to_linear(b_);
      return colorWithComponents(space, from_linear(1.2249 * r - 0.2247 * g + 0.0 * b),
                                 from_linear(-0.0420 * r + 1.0419 * g + 0.0 * b),
                                 from_linear(-0.0197 * r - 0.0786 * g + 1.0979 * b), a_);
    }
  }
  return {};
}

// ---- desktop pictures ----

CFURLRef NSWorkspace::desktopImageURLForScreen(const NSScreen& screen) const {
  if (macsim::fault_point("NSWorkspace.desktopImageURLForScreen").is_null()) return nullptr;
  std::lock_guard lock(settings().mutex);
  auto it = settings().pictures.find(screen.displayID());
  if (it == settings().pictures.end() || !it->second.url) return nullptr;
  return static_cast<CFURLRef>(CFRetain(it->second.url.get()));
}

CFDictionaryRef NSWorkspace::desktopImageOptionsForScreen(const NSScreen& screen) const {
  if (macsim::fault_point("NSWorkspace.desktopImageOptionsForScreen").is_null()) return nullptr;
  std::lock_guard lock(settings().mutex);
  auto it = settings().pictures.find(screen.displayID());
  if (it == settings().pictures.end() || !it->second.options) return nullptr;
  return static_cast<CFDictionaryRef>(CFRetain(it->second.options.get()));
}

namespace macsim {

void set_desktop_image(CGDirectDisplayID display, CFRef<CFURLRef> url, CFRef<CFDictionaryRef> options) {
  DesktopPicture replaced;
  std::lock_guard lock(settings().mutex);
  auto& picture = settings().pictures[display];
  replaced = std::exchange(picture, DesktopPicture{std::move(url), std::move(options)});
}

void set_display_uuid(CGDirectDisplayID display, std::optional<std::string> uuid) {
  std::lock_guard lock(settings().mutex);
  settings().uuids[display] = std::move(uuid);
}

}  // namespace macsim
