// host.mouse: the pointer location (host.cursor is in cursor_controls.cpp).
//   mouse.set(x, y)  global points, top-left origin     mouse.get() -> { x, y }
#include "controls.h"
#include "macsim/appkit.h"
#include "macsim/coregraphics.h"

namespace {

using macsim_host::throw_type_error;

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

const bool g_registered = macsim_host::register_controls("mouse", install_mouse);

}  // namespace
