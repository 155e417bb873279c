// host.eventTaps: keyboard events through the session's event taps.
//   postKey({ keyCode, flags, down = true }) -> Promise of "swallowed" or "passed", settled once
//       every tap on the way has seen the event (taps run on their own run loops)
//   disableAll(reason = "timeout" | "userInput")    count()    enabledCount()
#include "controls.h"
#include "macsim/coregraphics.h"

namespace {

using macsim_host::throw_type_error;

struct PendingPost {
  Napi::Promise::Deferred deferred;
  bool swallowed = false;
};

Napi::Value post_key(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(env, "postKey needs { keyCode, flags }");
  Napi::Object o = info[0].As<Napi::Object>();
  if (!o.Get("keyCode").IsNumber()) return throw_type_error(env, "keyCode must be a number");
  const auto keyCode = static_cast<uint16_t>(o.Get("keyCode").As<Napi::Number>().Uint32Value());
  const Napi::Value flagsValue = o.Get("flags");
  const auto flags = flagsValue.IsNumber() ? static_cast<CGEventFlags>(flagsValue.As<Napi::Number>().Int64Value()) : 0;
  const bool down = !o.Has("down") || o.Get("down").ToBoolean();

  auto* pending = new PendingPost{Napi::Promise::Deferred::New(env)};
  Napi::Promise promise = pending->deferred.Promise();
  auto tsfn = Napi::ThreadSafeFunction::New(env, Napi::Function::New(env, [](const Napi::CallbackInfo&) {}),
                                            "macsimPostKey", 0, 1);
  macsim::post_keyboard_event(keyCode, flags, down, [tsfn, pending](bool swallowed) mutable {
    pending->swallowed = swallowed;
    tsfn.NonBlockingCall([pending](Napi::Env env, Napi::Function) {
      pending->deferred.Resolve(Napi::String::New(env, pending->swallowed ? "swallowed" : "passed"));
      delete pending;
    });
    tsfn.Release();
  });
  return promise;
}

void install(Napi::Env env, Napi::Object taps) {
  taps.Set("postKey", Napi::Function::New(env, post_key));
  taps.Set("disableAll", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
             const bool byUser = info.Length() > 0 && info[0].IsString() && info[0].As<Napi::String>().Utf8Value() == "userInput";
             macsim::disable_event_taps(byUser ? kCGEventTapDisabledByUserInput : kCGEventTapDisabledByTimeout);
             return info.Env().Undefined();
           }));
  taps.Set("count", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
             return Napi::Number::New(info.Env(), macsim::event_tap_count());
           }));
  taps.Set("enabledCount", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
             return Napi::Number::New(info.Env(), macsim::enabled_event_tap_count());
           }));
}

const bool g_registered = macsim_host::register_controls("eventTaps", install);

}  // namespace
