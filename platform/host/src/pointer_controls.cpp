// host.mouse and host.cursor: the pointer location and the system cursor.
//   mouse.set(x, y)  global points, top-left origin     mouse.get() -> { x, y }
//   cursor.set({ name, width, height, scale, hotSpot: [x, y], color: [r, g, b, a] }) or cursor.set(null)
//       a cursor image of width x height points filled with `color`, at `scale` pixels a point
#include <cmath>

#include "controls.h"
#include "macsim/appkit.h"

namespace {

using macsim_host::throw_type_error;

double number_or(Napi::Object o, const char* key, double fallback) {
  Napi::Value v = o.Get(key);
  return v.IsNumber() ? v.As<Napi::Number>().DoubleValue() : fallback;
}

Napi::Value set_cursor(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || info[0].IsNull() || info[0].IsUndefined()) {
    macsim::set_system_cursor(nullptr);
    return env.Undefined();
  }
  if (!info[0].IsObject()) return throw_type_error(env, "cursor must be an object or null");
  Napi::Object o = info[0].As<Napi::Object>();
  const double width = number_or(o, "width", 16), height = number_or(o, "height", 16), scale = number_or(o, "scale", 1);
  if (!(width > 0 && height > 0 && scale > 0 && width * scale <= 1024 && height * scale <= 1024))
    return throw_type_error(env, "cursor size must be positive and at most 1024 pixels");
  uint8_t rgba[4] = {0, 0, 0, 255};
  Napi::Value color = o.Get("color");
  if (color.IsArray()) {
    Napi::Array a = color.As<Napi::Array>();
    for (uint32_t i = 0; i < 4 && i < a.Length(); ++i)
      rgba[i] = static_cast<uint8_t>(std::clamp(a.Get(i).As<Napi::Number>().Int32Value(), 0, 255));
  }
  NSPoint hot{0, 0};
  Napi::Value hotSpot = o.Get("hotSpot");
  if (hotSpot.IsArray() && hotSpot.As<Napi::Array>().Length() == 2)
    hot = {hotSpot.As<Napi::Array>().Get(0u).As<Napi::Number>().DoubleValue(),
           hotSpot.As<Napi::Array>().Get(1u).As<Napi::Number>().DoubleValue()};
  const auto pw = static_cast<size_t>(std::lround(width * scale)), ph = static_cast<size_t>(std::lround(height * scale));
  std::vector<uint8_t> pixels(pw * ph * 4);
  for (size_t i = 0; i < pw * ph; ++i) std::copy(rgba, rgba + 4, pixels.begin() + static_cast<long>(i * 4));
  const std::string name = o.Get("name").IsString() ? o.Get("name").As<Napi::String>().Utf8Value() : "arrow";
  const bool withoutImage = o.Get("withoutImage").ToBoolean();
  auto image = withoutImage ? nullptr : std::make_shared<NSImage>(NSSize{width, height}, pw, ph, std::move(pixels));
  macsim::set_system_cursor(std::make_shared<NSCursor>(name, image, hot));
  return env.Undefined();
}

void install_mouse(Napi::Env env, Napi::Object mouse) {
  mouse.Set("set", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
              if (info.Length() < 2 || !info[0].IsNumber() || !info[1].IsNumber())
                return throw_type_error(info.Env(), "mouse.set(x, y) needs two numbers");
              macsim::window_server().setPointer(
                  {info[0].As<Napi::Number>().DoubleValue(), info[1].As<Napi::Number>().DoubleValue()});
              return info.Env().Undefined();
            }));
  mouse.Set("get", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
              const CGPoint p = macsim::window_server().pointer();
              Napi::Object o = Napi::Object::New(info.Env());
              o.Set("x", p.x);
              o.Set("y", p.y);
              return o;
            }));
}

void install_cursor(Napi::Env env, Napi::Object cursor) { cursor.Set("set", Napi::Function::New(env, set_cursor)); }

const bool g_registered = macsim_host::register_controls("mouse", install_mouse) &&
                          macsim_host::register_controls("cursor", install_cursor);

}  // namespace
