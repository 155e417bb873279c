// host.spaces and host.views: the active space and the host's views.
//   spaces.change()                 the active space changes (notification on the main queue)
//   spaces.observerCount()          observers of the active-space change
//   views.create({ onActiveSpace = true, withWindow = true }) -> 8-byte Buffer holding the view
//   views.setOnActiveSpace(handle, bool)    views.destroy(handle)
#include <cstring>

#include "controls.h"
#include "macsim/appkit.h"

namespace {

using macsim_host::throw_type_error;

bool handle_arg(const Napi::CallbackInfo& info, void*& handle) {
  if (info.Length() < 1 || !info[0].IsBuffer() || info[0].As<Napi::Buffer<uint8_t>>().Length() < sizeof(void*))
    return throw_type_error(info.Env(), "view handle must be an 8-byte Buffer"), false;
  std::memcpy(&handle, info[0].As<Napi::Buffer<uint8_t>>().Data(), sizeof handle);
  return true;
}

void install_spaces(Napi::Env env, Napi::Object spaces) {
  spaces.Set("change", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               macsim::change_active_space();
               return info.Env().Undefined();
             }));
  spaces.Set("observerCount", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), static_cast<double>(NSWorkspaceNotificationCenter()->observerCount(
                                                        NSWorkspaceActiveSpaceDidChangeNotification)));
             }));
}

void install_views(Napi::Env env, Napi::Object views) {
  views.Set("create", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
              Napi::Object o = info.Length() > 0 && info[0].IsObject() ? info[0].As<Napi::Object>() : Napi::Object::New(info.Env());
              const bool onActive = !o.Has("onActiveSpace") || o.Get("onActiveSpace").ToBoolean();
              const bool withWindow = !o.Has("withWindow") || o.Get("withWindow").ToBoolean();
              auto view = std::make_shared<NSView>(withWindow ? std::make_shared<NSWindow>(onActive) : nullptr);
              const uintptr_t handle = macsim::register_view(view);
              return Napi::Buffer<uint8_t>::Copy(info.Env(), reinterpret_cast<const uint8_t*>(&handle), sizeof handle);
            }));
  views.Set("setOnActiveSpace", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
              void* handle;
              if (!handle_arg(info, handle)) return info.Env().Undefined();
              auto view = macsim::live_view(handle);
              if (view && view->window()) view->window()->setOnActiveSpace(info.Length() > 1 && info[1].ToBoolean());
              return Napi::Boolean::New(info.Env(), view && view->window());
            }));
  views.Set("destroy", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
              void* handle;
              if (handle_arg(info, handle)) macsim::unregister_view(reinterpret_cast<uintptr_t>(handle));
              return info.Env().Undefined();
            }));
}

const bool g_registered = macsim_host::register_controls("spaces", install_spaces) &&
                          macsim_host::register_controls("views", install_views);

}  // namespace
