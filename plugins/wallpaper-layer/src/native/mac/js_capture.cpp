// captureWallpaperAsync: a Promise of { source, x, y, width, height, image } or null, never rejected.
#include "js_exports.h"
#include "js_promises.h"
#include "node_support/throw_error.h"
#include "wallpaper_capture.h"

namespace deskanchor {
namespace {

constexpr const char* kResourceName = "wallpaper-capture";

napi_value CaptureObject(napi_env env, const Capture* capture) {
  napi_value object, v;
  if (!node_support::Check(env, napi_create_object(env, &object))) return nullptr;
  const auto set = [&](const char* key, napi_status made) {
    if (node_support::Check(env, made)) node_support::Check(env, napi_set_named_property(env, object, key, v));
  };
  set("source", napi_create_string_utf8(env, capture->source.data(), capture->source.size(), &v));
  set("x", napi_create_double(env, capture->x, &v));
  set("y", napi_create_double(env, capture->y, &v));
  set("width", napi_create_double(env, capture->width, &v));
  set("height", napi_create_double(env, capture->height, &v));
  void* copy;
  set("image", napi_create_buffer_copy(env, capture->image.size(), capture->image.data(), &copy, &v));
  return object;
}

}  // namespace

Napi::Value CaptureWallpaperAsync(const Napi::CallbackInfo& info) {
  napi_env env = info.Env();
  napi_value promise;
  auto deferred = CreatePromise(env, &promise);
  if (!deferred) return Napi::Value();
  const auto window = info.Length() >= 1 ? WindowFromHandle(env, info[0]) : nullptr;
  const auto job = window ? PrepareCapture(*window) : std::nullopt;
  if (!job) {
    ResolveNull(env, *deferred);
    return Napi::Value(env, promise);
  }
  auto callback = CreateDeliveryCallback(env, kResourceName, DeliverOnJavaScriptThread<Capture, CaptureObject>);
  if (!callback) return Napi::Value(env, promise);
  StartCapture(*job, [callback, deferred](std::unique_ptr<Capture> capture) {
    Deliver(callback, deferred, std::move(capture));
  });
  return Napi::Value(env, promise);
}

}  // namespace deskanchor
