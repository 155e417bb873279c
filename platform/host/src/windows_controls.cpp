// host.windows: the simulated window server's windows.
//   add({ id, pid, owner, title, bounds: [x, y, w, h], layer, alpha, onScreen, desktopElement,
//         color: [r, g, b], atBack }) -> id
//   update(id, { same keys but id and atBack }) -> bool     remove(id) -> bool     raise(id) -> bool
//   setKeyOverride(id, key, value)  value undefined: the key is missing from the entry; any other
//         value (string, number, boolean, array, object) stands for the entry's value
//   clearKeyOverrides(id)     list() -> ids front to back     get(id) -> details object or null
//   quadrantColor(id, quadrant) -> [r, g, b], the colour of quadrant 0..3 (TL, TR, BL, BR)
#include <cmath>

#include "controls.h"
#include "macsim/coregraphics.h"

namespace {

using macsim_host::throw_type_error;
using macsim_host::uint32_arg;

bool read_rgb(const Napi::Value& value, macsim::RGB& out) {
  if (!value.IsArray()) return false;
  Napi::Array a = value.As<Napi::Array>();
  if (a.Length() != 3) return false;
  uint8_t c[3];
  for (uint32_t i = 0; i < 3; ++i) {
    Napi::Value v = a.Get(i);
    if (!v.IsNumber()) return false;
    c[i] = static_cast<uint8_t>(std::clamp(v.As<Napi::Number>().Int32Value(), 0, 255));
  }
  out = {c[0], c[1], c[2]};
  return true;
}

bool read_rect(const Napi::Value& value, CGRect& out) {
  double v[4];
  if (!macsim_host::number_list(value, 4, v)) return false;
  out = CGRectMake(v[0], v[1], v[2], v[3]);
  return true;
}

// Applies the keys present in `options`; false after raising a TypeError.
bool apply_spec(Napi::Env env, Napi::Object options, macsim::WindowSpec& details) {
  auto has = [&](const char* key) { return options.Has(key) && !options.Get(key).IsUndefined(); };
  if (has("pid")) {
    if (!options.Get("pid").IsNumber()) return throw_type_error(env, "pid must be a number"), false;
    details.pid = options.Get("pid").As<Napi::Number>().Int32Value();
  }
  if (has("owner")) {
    if (!options.Get("owner").IsString()) return throw_type_error(env, "owner must be a string"), false;
    details.owner = options.Get("owner").As<Napi::String>().Utf8Value();
  }
  if (options.Has("title")) {
    Napi::Value title = options.Get("title");
    if (title.IsNull() || title.IsUndefined())
      details.title.reset();
    else if (title.IsString())
      details.title = title.As<Napi::String>().Utf8Value();
    else
      return throw_type_error(env, "title must be a string or null"), false;
  }
  if (has("bounds") && !read_rect(options.Get("bounds"), details.bounds))
    return throw_type_error(env, "bounds must be [x, y, width, height]"), false;
  if (has("layer")) {
    if (!options.Get("layer").IsNumber()) return throw_type_error(env, "layer must be a number"), false;
    details.layer = options.Get("layer").As<Napi::Number>().Int32Value();
  }
  if (has("alpha")) {
    if (!options.Get("alpha").IsNumber()) return throw_type_error(env, "alpha must be a number"), false;
    details.alpha = options.Get("alpha").As<Napi::Number>().DoubleValue();
  }
  if (has("onScreen")) details.onScreen = options.Get("onScreen").ToBoolean();
  if (has("desktopElement")) details.desktopElement = options.Get("desktopElement").ToBoolean();
  if (has("color") && !read_rgb(options.Get("color"), details.color))
    return throw_type_error(env, "color must be [r, g, b]"), false;
  return true;
}

// A JavaScript value as the CF value a window-list entry would hold.
macsim::CFRef<CFTypeRef> to_cf(const Napi::Value& value) {
  using macsim::CFRef;
  if (value.IsString()) {
    const std::string text = value.As<Napi::String>().Utf8Value();
    return CFRef<CFTypeRef>::adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
  }
  if (value.IsNumber()) {
    const double d = value.As<Napi::Number>().DoubleValue();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
      const int64_t i = static_cast<int64_t>(d);
      return CFRef<CFTypeRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &i));
    }
    return CFRef<CFTypeRef>::adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &d));
  }
  if (value.IsBoolean()) return CFRef<CFTypeRef>::retain(value.As<Napi::Boolean>().Value() ? kCFBooleanTrue : kCFBooleanFalse);
  if (value.IsArray()) {
    Napi::Array a = value.As<Napi::Array>();
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (uint32_t i = 0; i < a.Length(); ++i) {
      auto item = to_cf(a.Get(i));
      if (item) CFArrayAppendValue(array, item.get());
    }
    return CFRef<CFTypeRef>::adopt(array);
  }
  if (value.IsObject()) {
    Napi::Object o = value.As<Napi::Object>();
    Napi::Array keys = o.GetPropertyNames();
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (uint32_t i = 0; i < keys.Length(); ++i) {
      const std::string key = keys.Get(i).ToString().Utf8Value();
      auto item = to_cf(o.Get(key));
      if (item) CFDictionarySetValue(dictionary, macsim::cf_constant_string(key.c_str()), item.get());
    }
    return CFRef<CFTypeRef>::adopt(dictionary);
  }
  return {};
}

Napi::Value add(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object options = info.Length() > 0 && info[0].IsObject() ? info[0].As<Napi::Object>() : Napi::Object::New(env);
  macsim::WindowSpec details;
  if (options.Has("id") && options.Get("id").IsNumber()) details.id = options.Get("id").As<Napi::Number>().Uint32Value();
  if (!apply_spec(env, options, details)) return env.Undefined();
  const bool atBack = options.Has("atBack") && options.Get("atBack").ToBoolean();
  return Napi::Number::New(env, macsim::window_server().addWindow(std::move(details), atBack));
}

Napi::Value update(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  CGWindowID id;
  if (!uint32_arg(info, 0, "window id", id)) return env.Undefined();
  if (info.Length() < 2 || !info[1].IsObject()) return throw_type_error(env, "changes must be an object");
  auto current = macsim::window_server().window(id);
  if (!current) return Napi::Boolean::New(env, false);
  if (!apply_spec(env, info[1].As<Napi::Object>(), *current)) return env.Undefined();
  const macsim::WindowSpec changed = *current;
  return Napi::Boolean::New(env, macsim::window_server().updateWindow(id, [&](macsim::WindowSpec& w) {
    auto overrides = std::move(w.keyOverrides);
    w = changed;
    w.keyOverrides = std::move(overrides);
  }));
}

Napi::Value set_key_override(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  CGWindowID id;
  std::string key;
  if (!uint32_arg(info, 0, "window id", id) || !macsim_host::string_arg(info, 1, "key", key)) return env.Undefined();
  auto value = info.Length() > 2 ? to_cf(info[2]) : macsim::CFRef<CFTypeRef>();
  return Napi::Boolean::New(env, macsim::window_server().updateWindow(id, [&](macsim::WindowSpec& w) {
    w.keyOverrides[key] = value;
  }));
}

Napi::Value get(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  CGWindowID id;
  if (!uint32_arg(info, 0, "window id", id)) return env.Undefined();
  auto w = macsim::window_server().window(id);
  if (!w) return env.Null();
  Napi::Object o = Napi::Object::New(env);
  o.Set("id", w->id);
  o.Set("pid", w->pid);
  o.Set("owner", w->owner);
  o.Set("title", w->title ? Napi::Value(Napi::String::New(env, *w->title)) : env.Null());
  Napi::Array bounds = Napi::Array::New(env, 4);
  bounds.Set(0u, w->bounds.origin.x), bounds.Set(1u, w->bounds.origin.y);
  bounds.Set(2u, w->bounds.size.width), bounds.Set(3u, w->bounds.size.height);
  o.Set("bounds", bounds);
  o.Set("layer", w->layer);
  o.Set("alpha", w->alpha);
  o.Set("onScreen", w->onScreen);
  o.Set("desktopElement", w->desktopElement);
  Napi::Array color = Napi::Array::New(env, 3);
  color.Set(0u, w->color.r), color.Set(1u, w->color.g), color.Set(2u, w->color.b);
  o.Set("color", color);
  return o;
}

void install(Napi::Env env, Napi::Object windows) {
  windows.Set("add", Napi::Function::New(env, add));
  windows.Set("update", Napi::Function::New(env, update));
  windows.Set("remove", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                CGWindowID id;
                if (!uint32_arg(info, 0, "window id", id)) return info.Env().Undefined();
                return Napi::Boolean::New(info.Env(), macsim::window_server().removeWindow(id));
              }));
  windows.Set("raise", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                CGWindowID id;
                if (!uint32_arg(info, 0, "window id", id)) return info.Env().Undefined();
                return Napi::Boolean::New(info.Env(), macsim::window_server().raiseWindow(id));
              }));
  windows.Set("setKeyOverride", Napi::Function::New(env, set_key_override));
  windows.Set("clearKeyOverrides", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                CGWindowID id;
                if (!uint32_arg(info, 0, "window id", id)) return info.Env().Undefined();
                return Napi::Boolean::New(info.Env(), macsim::window_server().updateWindow(
                                                          id, [](macsim::WindowSpec& w) { w.keyOverrides.clear(); }));
              }));
  windows.Set("list", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                const auto all = macsim::window_server().windows();
                Napi::Array ids = Napi::Array::New(info.Env(), all.size());
                for (uint32_t i = 0; i < all.size(); ++i) ids.Set(i, all[i].id);
                return ids;
              }));
  windows.Set("get", Napi::Function::New(env, get));
  windows.Set("quadrantColor", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                CGWindowID id;
                if (!uint32_arg(info, 0, "window id", id)) return info.Env().Undefined();
                auto w = macsim::window_server().window(id);
                if (!w) return info.Env().Null();
                const int quadrant = info.Length() > 1 && info[1].IsNumber() ? info[1].As<Napi::Number>().Int32Value() : 0;
                const auto c = macsim::window_quadrant_color(w->color, quadrant);
                Napi::Array rgb = Napi::Array::New(info.Env(), 3);
                rgb.Set(0u, c.r), rgb.Set(1u, c.g), rgb.Set(2u, c.b);
                return rgb;
              }));
}

const bool g_registered = macsim_host::register_controls("windows", install);

}  // namespace
