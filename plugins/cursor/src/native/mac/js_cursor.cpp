// The five cursor exports: engine results turned into strings and plain objects, keys in the
// order the host reads them.
#include "cursor_classification.h"
#include "cursor_geometry.h"
#include "js_exports.h"
#include "js_guard.h"
#include "status_words.h"

namespace pointerscope {
namespace {

Napi::Object FailureObject(Napi::Env env, const std::string& error, const std::string& message) {
  Napi::Object o = Napi::Object::New(env);
  o.Set("error", error);
  if (error == status_words::kException) o.Set("message", message);
  return o;
}

}  // namespace

Napi::Value GetCurrentCursorType(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value { return Napi::String::New(env, getCurrentCursorType()); });
}

Napi::Value GetCurrentCursorTypeWithHash(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value {
    const TypeWithHash result = pointerscope::GetCurrentCursorTypeWithHash();
    Napi::Object o = Napi::Object::New(env);
    o.Set("type", result.type);
    o.Set("hash", result.hash);
    o.Set("success", result.success);
    if (result.error) o.Set("error", *result.error);
    return o;
  });
}

Napi::Value GetCurrentCursorClassName(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value {
    return Napi::String::New(env, pointerscope::GetCurrentCursorClassName());
  });
}

Napi::Value GetCurrentCursorInfo(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value {
    const CursorInfo cursor = pointerscope::GetCurrentCursorInfo();
    if (!cursor.error.empty()) return FailureObject(env, cursor.error, cursor.message);
    Napi::Object o = Napi::Object::New(env);
    o.Set("success", true);
    o.Set("isCustomCursor", cursor.isCustomCursor);
    o.Set("detectedType", cursor.detectedType);
    o.Set("className", cursor.className);
    o.Set("width", cursor.width);
    o.Set("height", cursor.height);
    o.Set("hotSpotX", cursor.hotSpotX);
    o.Set("hotSpotY", cursor.hotSpotY);
    o.Set("hotSpotXPercent", cursor.hotSpotXPercent);
    o.Set("hotSpotYPercent", cursor.hotSpotYPercent);
    o.Set("aspectRatio", cursor.aspectRatio);
    return o;
  });
}

Napi::Value GetCurrentCursorImage(const Napi::CallbackInfo& info) {
  return Guarded(info, [](Napi::Env env) -> Napi::Value {
    const CursorImage image = pointerscope::GetCurrentCursorImage();
    if (!image.error.empty()) return FailureObject(env, image.error, image.message);
    Napi::Object o = Napi::Object::New(env);
    o.Set("success", true);
    o.Set("imageData", image.imageData);
    o.Set("width", image.width);
    o.Set("height", image.height);
    o.Set("hotSpotX", image.hotSpotX);
    o.Set("hotSpotY", image.hotSpotY);
    o.Set("format", "png");
    return o;
  });
}

}  // namespace pointerscope
