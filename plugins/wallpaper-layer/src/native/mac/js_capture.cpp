// captureWallpaperAsync: a Promise of { source, x, y, width, height, image } or null, never rejected.
#include "js_exports.h"
#include "js_fields.h"
#include "js_promises.h"
#include "node_support/throw_error.h"
#include "wallpaper_capture.h"

namespace deskanchor {
namespace {

constexpr const char* kResourceName = "wallpaper-capture";

napi_value CaptureObject(napi_env env, const Capture* capture) {
  napi_value object, v;
  if (!node_support::Check(env, napi_create_object(env, &object))) return nullptr;
  SetField(env, object, "source", napi_create_string_utf8(env, capture->source.data(), capture->source.size(), &v), &v);
  SetField(env, object, "x", napi_create_double(env, capture->x, &v), &v);
  SetField(env, object, "y", napi_create_double(env, capture->y, &v), &v);
  SetField(env, object, "width", napi_create_double(env, capture->width, &v), &v);
  SetField(env, object, "height", napi_create_double(env, capture->height, &v), &v);
  void* copy;
  SetField(env, object, "image", napi_create_buffer_copy(env, capture->image.size(), capture->image.data(), &copy, &v), &v);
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
