// getDesktopWallpapers: the resolver's entries as plain objects.
#include "js_exports.h"
#include "js_fields.h"
#include "node_support/throw_error.h"
#include "wallpaper_resolver.h"

namespace deskanchor {

Napi::Value GetDesktopWallpapers(const Napi::CallbackInfo& info) {
  napi_env env = info.Env();
  napi_value result;
  if (!node_support::Check(env, napi_create_array(env, &result))) return Napi::Value();
  uint32_t index = 0;
  for (const WallpaperEntry& entry : ResolveDesktopWallpapers()) {
    napi_value object, v;
    if (!node_support::Check(env, napi_create_object(env, &object))) return Napi::Value(env, result);
    SetField(env, object, "x", napi_create_double(env, entry.x, &v), &v);
    SetField(env, object, "y", napi_create_double(env, entry.y, &v), &v);
    SetField(env, object, "width", napi_create_double(env, entry.width, &v), &v);
    SetField(env, object, "height", napi_create_double(env, entry.height, &v), &v);
    SetField(env, object, "path", napi_create_string_utf8(env, entry.path.data(), entry.path.size(), &v), &v);
    SetField(env, object, "position", napi_create_int32(env, entry.position, &v), &v);
    SetField(env, object, "background", napi_create_string_utf8(env, entry.background.data(), entry.background.size(), &v), &v);
    node_support::Check(env, napi_set_element(env, result, index++, object));
  }
  return Napi::Value(env, result);
}

}  // namespace deskanchor
