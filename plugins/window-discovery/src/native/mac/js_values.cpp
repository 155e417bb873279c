#include "js_values.h"

#include "node_support/throw_error.h"

namespace panescout {

std::optional<CGWindowID> WindowIdForLookup(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1) {
    node_support::ThrowTypeError(env, "Expected window ID as argument");
    return std::nullopt;
  }
  const CGWindowID id = info[0].As<Napi::Number>().Uint32Value();
  // A failed conversion has left its error pending; nothing is looked up for it.
  if (env.IsExceptionPending()) return std::nullopt;
  return id;
}

std::optional<CGWindowID> WindowIdForAction(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsNumber()) {
    node_support::ThrowTypeError(info.Env(), "Expected window ID as number");
    return std::nullopt;
  }
  return info[0].As<Napi::Number>().Uint32Value();
}

void SetFrame(Napi::Object target, CGRect rect) {
  target.Set("x", rect.origin.x);
  target.Set("y", rect.origin.y);
  target.Set("width", rect.size.width);
  target.Set("height", rect.size.height);
}

Napi::Object RectObject(Napi::Env env, CGRect rect) {
  Napi::Object object = Napi::Object::New(env);
  SetFrame(object, rect);
  return object;
}

}  // namespace panescout
