// Window handle decoding and the four window-control exports.
#include <cstring>

#include "js_exports.h"
#include "js_fields.h"
#include "node_support/throw_error.h"
#include "window_control.h"

namespace deskanchor {
namespace {

constexpr size_t kHandleBytes = 8;

// Element sizes of Node-API's typed-array types, by type number.
constexpr size_t kElementSize[] = {1, 1, 1, 2, 2, 4, 4, 4, 8, 8, 8};
static_assert(sizeof kElementSize / sizeof kElementSize[0] == napi_biguint64_array + 1);

std::shared_ptr<NSWindow> WindowArgument(const Napi::CallbackInfo& info) {
  return info.Length() >= 1 ? WindowFromHandle(info.Env(), info[0]) : nullptr;
}

Napi::Value Boolean(Napi::Env env, bool value) {
  napi_value result;
  if (!node_support::Check(env, napi_get_boolean(env, value, &result))) return Napi::Value();
  return Napi::Value(env, result);
}

}  // namespace

std::shared_ptr<NSWindow> WindowFromHandle(napi_env env, napi_value value) {
  if (!value) return nullptr;
  bool isBuffer = false;
  if (!node_support::Check(env, napi_is_buffer(env, value, &isBuffer)) || !isBuffer) return nullptr;
  // Any ArrayBufferView passes the Buffer check; only typed arrays carry the information below.
  bool isTypedArray = false;
  if (napi_is_typedarray(env, value, &isTypedArray) != napi_ok || !isTypedArray) return nullptr;
  napi_typedarray_type type;
  size_t length = 0;
  void* data = nullptr;
  if (!node_support::Check(env, napi_get_typedarray_info(env, value, &type, &length, &data, nullptr, nullptr)))
    return nullptr;
  if (type < 0 || static_cast<size_t>(type) >= sizeof kElementSize / sizeof kElementSize[0]) return nullptr;
  if (length > SIZE_MAX / kElementSize[type] || length * kElementSize[type] < kHandleBytes || !data) return nullptr;
  // The Buffer may start at any byte offset: copy instead of casting.
  const void* view = nullptr;
  static_assert(sizeof view == kHandleBytes);
  std::memcpy(&view, data, kHandleBytes);
  return WindowOfView(view);
}

Napi::Value AttachToDesktop(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  napi_value result;
  if (!node_support::Check(env, napi_create_object(env, &result))) return Napi::Value();
  napi_value zero;
  if (node_support::Check(env, napi_create_int32(env, 0, &zero))) {
    for (const char* key : {"host", "width", "height", "clientWidth", "clientHeight"})
      node_support::Check(env, napi_set_named_property(env, result, key, zero));
  }
  if (auto window = WindowArgument(info)) {
    const AttachResult attached = deskanchor::AttachToDesktop(*window);
    napi_value v;
    SetField(env, result, "host", napi_create_int32(env, attached.host, &v), &v);
    SetField(env, result, "width", napi_create_double(env, attached.width, &v), &v);
    SetField(env, result, "height", napi_create_double(env, attached.height, &v), &v);
    SetField(env, result, "clientWidth", napi_create_double(env, attached.clientWidth, &v), &v);
    SetField(env, result, "clientHeight", napi_create_double(env, attached.clientHeight, &v), &v);
  }
  return Napi::Value(env, result);
}

Napi::Value DetachFromDesktop(const Napi::CallbackInfo& info) {
  auto window = WindowArgument(info);
  if (window) deskanchor::DetachFromDesktop(*window);
  return Boolean(info.Env(), window != nullptr);
}

Napi::Value IsOccluded(const Napi::CallbackInfo& info) {
  auto window = WindowArgument(info);
  return Boolean(info.Env(), window && deskanchor::IsOccluded(*window));
}

Napi::Value IsForegroundFullscreen(const Napi::CallbackInfo& info) { return Boolean(info.Env(), false); }

}  // namespace deskanchor
