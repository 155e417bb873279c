// decodeWallpaperStillAsync: a Promise of a JPEG Buffer or null, never rejected.
#include "js_exports.h"
#include "js_promises.h"
#include "node_support/throw_error.h"
#include "still_decoding.h"

namespace deskanchor {
namespace {

constexpr const char* kResourceName = "wallpaper-still";

napi_value BufferOf(napi_env env, const JpegBytes* bytes) {
  napi_value buffer;
  void* copy;
  if (!node_support::Check(env, napi_create_buffer_copy(env, bytes->size(), bytes->data(), &copy, &buffer))) return nullptr;
  return buffer;
}

}  // namespace

Napi::Value DecodeWallpaperStillAsync(const Napi::CallbackInfo& info) {
  napi_env env = info.Env();
  napi_value promise;
  auto deferred = CreatePromise(env, &promise);
  if (!deferred) return Napi::Value();
  if (info.Length() < 1 || !info[0].IsString()) {
    ResolveNull(env, *deferred);
    return Napi::Value(env, promise);
  }
  std::string path = info[0].As<Napi::String>().Utf8Value();
  if (Napi::Env(env).IsExceptionPending()) return Napi::Value(env, promise);
  const double limit = StillSizeLimit();
  auto callback = CreateDeliveryCallback(env, kResourceName, DeliverOnJavaScriptThread<JpegBytes, BufferOf>);
  if (!callback) return Napi::Value(env, promise);
  DecodeStillAsync(std::move(path), limit, [callback, deferred](std::optional<JpegBytes> bytes) {
    Deliver(callback, deferred, bytes ? std::make_unique<JpegBytes>(std::move(*bytes)) : nullptr);
  });
  return Napi::Value(env, promise);
}

}  // namespace deskanchor
