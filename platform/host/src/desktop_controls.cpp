// host.desktop: the host's own windows, what the system settings chose for each screen, display
// UUIDs and global preferences.
//   addHostWindow({ bounds: [x, y, w, h], titleBarHeight, pid, owner, title, onScreen, layer })
//       -> { handle: 8-byte Buffer holding the content view, windowId }
//   hostWindow(handle) -> { windowNumber, level, collectionBehavior, ignoresMouseEvents } | null
//   setDesktopImage(displayId, { url: string | null, options: { scaling, allowClipping, fillColor } | null })
//       option values are passed on as they are (numbers, booleans, strings ...), so a wrongly typed
//       option can be set; a colour is { color: 'sRGB' | 'displayP3' | 'gray' | 'pattern', components: [r, g, b, a] }
//   setDisplayUUID(displayId, uuid | null)        setPreference(domain, key, value | undefined)
#include <cmath>
#include <cstring>

#include "controls.h"
#include "macsim/appkit_screen.h"
#include "macsim/appkit_window.h"
#include "macsim/corefoundation_preferences.h"

namespace {

using macsim::CFRef;
using macsim_host::throw_type_error;

CFRef<CFTypeRef> color_from(Napi::Object o) {
  const std::string space = o.Get("color").ToString().Utf8Value();
  if (space == "pattern") return CFRef<CFTypeRef>::adopt(NSColor::patternColor().detach());
  double c[4] = {0, 0, 0, 1};
  if (o.Get("components").IsArray()) {
    auto a = o.Get("components").As<Napi::Array>();
    for (uint32_t i = 0; i < 4 && i < a.Length(); ++i) c[i] = a.Get(i).ToNumber().DoubleValue();
  }
  const NSColorSpace* s = space == "displayP3" ? NSColorSpace::displayP3ColorSpace()
                          : space == "gray"    ? NSColorSpace::genericGrayColorSpace()
                                               : NSColorSpace::sRGBColorSpace();
  return CFRef<CFTypeRef>::adopt(NSColor::colorWithComponents(s, c[0], c[1], c[2], c[3]).detach());
}

// A JavaScript value as a CF value; nothing for undefined and null.
CFRef<CFTypeRef> cf_from(Napi::Value v) {
  if (v.IsBoolean()) return CFRef<CFTypeRef>::retain(v.As<Napi::Boolean>().Value() ? kCFBooleanTrue : kCFBooleanFalse);
  if (v.IsNumber()) {
    const double d = v.As<Napi::Number>().DoubleValue();
    if (std::floor(d) == d && std::fabs(d) < 9e15) {
      const int64_t i = static_cast<int64_t>(d);
      return CFRef<CFTypeRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &i));
    }
    return CFRef<CFTypeRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &d));
  }
  if (v.IsString())
    return CFRef<CFTypeRef>::adopt(CFStringCreateWithCString(nullptr, v.As<Napi::String>().Utf8Value().c_str(), kCFStringEncodingUTF8));
  if (v.IsBuffer()) {
    auto b = v.As<Napi::Buffer<uint8_t>>();
    return CFRef<CFTypeRef>::adopt(CFDataCreate(nullptr, b.Data(), static_cast<CFIndex>(b.Length())));
  }
  if (v.IsArray()) {
    auto a = v.As<Napi::Array>();
    auto out = CFRef<CFMutableArrayRef>::adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (uint32_t i = 0; i < a.Length(); ++i)
      if (auto item = cf_from(a.Get(i))) CFArrayAppendValue(out.get(), item.get());
    return CFRef<CFTypeRef>::adopt(out.detach());
  }
  if (v.IsObject()) {
    auto o = v.As<Napi::Object>();
    if (o.Has("color")) return color_from(o);
    auto out = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    auto names = o.GetPropertyNames();
    for (uint32_t i = 0; i < names.Length(); ++i) {
      const std::string key = names.Get(i).ToString().Utf8Value();
      auto value = cf_from(o.Get(key));
      if (!value) continue;
      auto k = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
      CFDictionarySetValue(out.get(), k.get(), value.get());
    }
    return CFRef<CFTypeRef>::adopt(out.detach());
  }
  return {};
}

CFRef<CFDictionaryRef> desktop_options(Napi::Object o) {
  auto out = CFRef<CFMutableDictionaryRef>::adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const std::pair<const char*, CFStringRef> keys[] = {{"scaling", NSWorkspaceDesktopImageScalingKey},
                                                      {"allowClipping", NSWorkspaceDesktopImageAllowClippingKey},
                                                      {"fillColor", NSWorkspaceDesktopImageFillColorKey}};
  for (const auto& [name, key] : keys)
    if (o.Has(name))
      if (auto value = cf_from(o.Get(name))) CFDictionarySetValue(out.get(), key, value.get());
  return CFRef<CFDictionaryRef>::adopt(out.detach());
}

bool view_handle(const Napi::CallbackInfo& info, void*& handle) {
  if (info.Length() < 1 || !info[0].IsBuffer() || info[0].As<Napi::Buffer<uint8_t>>().Length() < sizeof(void*))
    return throw_type_error(info.Env(), "view handle must be an 8-byte Buffer"), false;
  std::memcpy(&handle, info[0].As<Napi::Buffer<uint8_t>>().Data(), sizeof handle);
  return true;
}

void install(Napi::Env env, Napi::Object desktop) {
  desktop.Set("addHostWindow", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                Napi::Env env = info.Env();
                Napi::Object o = info.Length() > 0 && info[0].IsObject() ? info[0].As<Napi::Object>() : Napi::Object::New(env);
                macsim::HostWindowSpec details;
                details.server.pid = o.Has("pid") ? o.Get("pid").ToNumber().Int32Value() : 4242;
                details.server.owner = o.Has("owner") ? o.Get("owner").ToString().Utf8Value() : "Brevvo";
                if (o.Has("title")) details.server.title = o.Get("title").ToString().Utf8Value();
                if (o.Has("bounds")) {
                  if (!o.Get("bounds").IsArray()) return throw_type_error(env, "bounds must be [x, y, width, height]");
                  auto b = o.Get("bounds").As<Napi::Array>();
                  details.server.bounds = CGRectMake(b.Get(0u).ToNumber().DoubleValue(), b.Get(1u).ToNumber().DoubleValue(),
                                                  b.Get(2u).ToNumber().DoubleValue(), b.Get(3u).ToNumber().DoubleValue());
                }
                if (o.Has("onScreen")) details.server.onScreen = o.Get("onScreen").ToBoolean();
                if (o.Has("layer")) details.server.layer = o.Get("layer").ToNumber().Int32Value();
                if (o.Has("titleBarHeight")) details.titleBarHeight = o.Get("titleBarHeight").ToNumber().DoubleValue();
                const auto made = macsim::add_host_window(details);
                Napi::Object result = Napi::Object::New(env);
                result.Set("handle", Napi::Buffer<uint8_t>::Copy(env, reinterpret_cast<const uint8_t*>(&made.viewHandle),
                                                                 sizeof made.viewHandle));
                result.Set("windowId", Napi::Number::New(env, made.windowNumber));
                return result;
              }));
  desktop.Set("hostWindow", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                void* handle;
                if (!view_handle(info, handle)) return info.Env().Undefined();
                auto view = macsim::live_view(handle);
                if (!view || !view->window()) return info.Env().Null();
                const auto& w = *view->window();
                Napi::Object result = Napi::Object::New(info.Env());
                result.Set("windowNumber", Napi::Number::New(info.Env(), w.windowNumber()));
                result.Set("level", Napi::Number::New(info.Env(), static_cast<double>(w.level())));
                result.Set("collectionBehavior", Napi::Number::New(info.Env(), static_cast<double>(w.collectionBehavior())));
                result.Set("ignoresMouseEvents", Napi::Boolean::New(info.Env(), w.ignoresMouseEvents()));
                return result;
              }));
  desktop.Set("setDesktopImage", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                Napi::Env env = info.Env();
                if (info.Length() < 2 || !info[0].IsNumber() || !info[1].IsObject())
                  return throw_type_error(env, "setDesktopImage(displayId, { url, options }) needs a number and an object");
                auto o = info[1].As<Napi::Object>();
                CFRef<CFURLRef> url;
                if (o.Has("url") && o.Get("url").IsString()) {
                  auto text = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(
                      nullptr, o.Get("url").As<Napi::String>().Utf8Value().c_str(), kCFStringEncodingUTF8));
                  url = CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, text.get(), nullptr));
                  if (!url) return throw_type_error(env, "url is not a valid URL");
                }
                CFRef<CFDictionaryRef> options;
                if (o.Has("options") && o.Get("options").IsObject()) options = desktop_options(o.Get("options").As<Napi::Object>());
                macsim::set_desktop_image(info[0].As<Napi::Number>().Uint32Value(), std::move(url), std::move(options));
                return env.Undefined();
              }));
  desktop.Set("setDisplayUUID", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                if (info.Length() < 2 || !info[0].IsNumber()) return throw_type_error(info.Env(), "setDisplayUUID(displayId, uuid | null)");
                std::optional<std::string> uuid;
                if (info[1].IsString()) uuid = info[1].As<Napi::String>().Utf8Value();
                macsim::set_display_uuid(info[0].As<Napi::Number>().Uint32Value(), uuid);
                return info.Env().Undefined();
              }));
  desktop.Set("setPreference", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                std::string domain, key;
                if (!macsim_host::string_arg(info, 0, "domain", domain) || !macsim_host::string_arg(info, 1, "key", key))
                  return info.Env().Undefined();
                if (domain == "global") domain = macsim::cf_string(kCFPreferencesAnyApplication);
                macsim::set_preference(domain, key, info.Length() > 2 ? cf_from(info[2]) : CFRef<CFTypeRef>());
                return info.Env().Undefined();
              }));
}

const bool g_registered = macsim_host::register_controls("desktop", install);

}  // namespace
