#include "node_support/option_reader.h"

#include "node_support/throw_error.h"

namespace node_support {

OptionReader::OptionReader(Napi::Env env, Napi::Value options, Presence presence)
    : env_(env), presence_(presence) {
  if (!options.IsEmpty() && (options.IsObject() || options.IsFunction())) {
    object_ = options.As<Napi::Object>();
    hasObject_ = true;
  }
}

bool OptionReader::Stopped() { return IsExceptionPending(env_); }

std::optional<Napi::Value> OptionReader::Get(const char* key) {
  if (!hasObject_ || Stopped()) return std::nullopt;
  if (presence_ == Presence::kHasProperty) {
    bool has = false;
    if (!Check(env_, napi_has_named_property(env_, object_, key, &has)) || !has) return std::nullopt;
  }
  napi_value value = nullptr;
  if (!Check(env_, napi_get_named_property(env_, object_, key, &value))) return std::nullopt;
  if (presence_ == Presence::kNotUndefined) {
    napi_valuetype type = napi_undefined;
    if (!Check(env_, napi_typeof(env_, value, &type)) || type == napi_undefined) return std::nullopt;
  }
  return Napi::Value(env_, value);
}

bool OptionReader::Int32(const char* key, int32_t& out) {
  auto value = Get(key);
  if (!value) return false;
  int32_t converted = 0;
  const bool ok = Check(env_, napi_get_value_int32(env_, *value, &converted));
  out = converted;
  return ok;
}

bool OptionReader::Uint32(const char* key, uint32_t& out) {
  auto value = Get(key);
  if (!value) return false;
  uint32_t converted = 0;
  const bool ok = Check(env_, napi_get_value_uint32(env_, *value, &converted));
  out = converted;
  return ok;
}

bool OptionReader::Boolean(const char* key, bool& out) {
  auto value = Get(key);
  if (!value) return false;
  bool converted = false;
  const bool ok = Check(env_, napi_get_value_bool(env_, *value, &converted));
  out = converted;
  return ok;
}

}  // namespace node_support
