// host.displays: the simulated displays.
//   add({ id, x, y, width, height, scale, main, online }) -> id    (x, y, width, height in points,
//       global top-left coordinates; the first display added is the main one)
//   update(id, { same keys but id }) -> bool    remove(id) -> bool    list() -> ids, main first
#include "controls.h"
#include "macsim/coregraphics.h"

namespace {

using macsim_host::throw_type_error;

bool apply(Napi::Env env, Napi::Object options, macsim::DisplaySpec& details) {
  const char* numeric[] = {"x", "y", "width", "height", "scale"};
  double* targets[] = {&details.bounds.origin.x, &details.bounds.origin.y, &details.bounds.size.width,
                       &details.bounds.size.height, &details.scale};
  for (int i = 0; i < 5; ++i) {
    if (!options.Has(numeric[i]) || options.Get(numeric[i]).IsUndefined()) continue;
    Napi::Value v = options.Get(numeric[i]);
    if (!v.IsNumber()) return throw_type_error(env, std::string(numeric[i]) + " must be a number"), false;
    *targets[i] = v.As<Napi::Number>().DoubleValue();
  }
  if (details.scale <= 0) return throw_type_error(env, "scale must be positive"), false;
  if (options.Has("main")) details.main = options.Get("main").ToBoolean();
  if (options.Has("online")) details.online = options.Get("online").ToBoolean();
  return true;
}

void install(Napi::Env env, Napi::Object displays) {
  displays.Set("add", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                 Napi::Env env = info.Env();
                 Napi::Object options = info.Length() > 0 && info[0].IsObject() ? info[0].As<Napi::Object>() : Napi::Object::New(env);
                 macsim::DisplaySpec details;
                 if (options.Has("id") && options.Get("id").IsNumber()) details.id = options.Get("id").As<Napi::Number>().Uint32Value();
                 if (!apply(env, options, details)) return env.Undefined();
                 return Napi::Number::New(env, macsim::window_server().addDisplay(details));
               }));
  displays.Set("update", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                 Napi::Env env = info.Env();
                 if (info.Length() < 2 || !info[0].IsNumber() || !info[1].IsObject())
                   return throw_type_error(env, "update(id, changes) needs a number and an object");
                 const CGDirectDisplayID id = info[0].As<Napi::Number>().Uint32Value();
                 auto current = macsim::window_server().display(id);
                 if (!current) return Napi::Boolean::New(env, false);
                 if (!apply(env, info[1].As<Napi::Object>(), *current)) return env.Undefined();
                 const macsim::DisplaySpec changed = *current;
                 return Napi::Boolean::New(env, macsim::window_server().updateDisplay(id, [&](macsim::DisplaySpec& d) { d = changed; }));
               }));
  displays.Set("remove", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                 if (info.Length() < 1 || !info[0].IsNumber()) return throw_type_error(info.Env(), "display id must be a number");
                 return Napi::Boolean::New(info.Env(), macsim::window_server().removeDisplay(info[0].As<Napi::Number>().Uint32Value()));
               }));
  displays.Set("list", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                 const auto all = macsim::window_server().displays();
                 Napi::Array ids = Napi::Array::New(info.Env(), all.size());
                 for (uint32_t i = 0; i < all.size(); ++i) ids.Set(i, all[i].id);
                 return ids;
               }));
}

const bool g_registered = macsim_host::register_controls("displays", install);

}  // namespace
