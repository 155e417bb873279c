#include "binding/from_js.h"

namespace sonalith::binding {
namespace {

const char* element_kind(napi_typedarray_type type) {
  switch (type) {
    case napi_int8_array: return "Int8";
    case napi_uint8_array: return "Uint8";
    case napi_uint8_clamped_array: return "Uint8Clamped";
    case napi_int16_array: return "Int16";
    case napi_uint16_array: return "Uint16";
    case napi_int32_array: return "Int32";
    case napi_uint32_array: return "Uint32";
    case napi_float32_array: return "Float32";
    case napi_float64_array: return "Float64";
    case napi_bigint64_array: return "BigInt64";
    case napi_biguint64_array: return "BigUint64";
  }
  return "Unknown";
}

}  // namespace

bool is_nullish(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (NAPI(napi_typeof)(env, value, &type) != napi_ok) return false;
  return type == napi_undefined || type == napi_null;
}

Result<double> number_from_js(napi_env env, napi_value value) {
  double out = 0;
  napi_status status = NAPI(napi_get_value_double)(env, value, &out);
  if (status != napi_ok) return Failure{status, "Failed to convert JavaScript value into a number"};
  return out;
}

Result<uint32_t> uint32_from_js(napi_env env, napi_value value) {
  uint32_t out = 0;
  napi_status status = NAPI(napi_get_value_uint32)(env, value, &out);
  if (status != napi_ok) {
    return Failure{status, "Failed to convert JavaScript value into an unsigned 32-bit integer"};
  }
  return out;
}

Result<int32_t> int32_from_js(napi_env env, napi_value value) {
  int32_t out = 0;
  napi_status status = NAPI(napi_get_value_int32)(env, value, &out);
  if (status != napi_ok) {
    return Failure{status, "Failed to convert JavaScript value into a 32-bit integer"};
  }
  return out;
}

Result<bool> bool_from_js(napi_env env, napi_value value) {
  bool out = false;
  napi_status status = NAPI(napi_get_value_bool)(env, value, &out);
  if (status != napi_ok) return Failure{status, "Failed to convert JavaScript value into a boolean"};
  return out;
}

Result<std::string> string_from_js(napi_env env, napi_value value) {
  size_t length = 0;
  napi_status status = NAPI(napi_get_value_string_utf8)(env, value, nullptr, 0, &length);
  if (status != napi_ok) return Failure{status, "Failed to convert JavaScript value into a string"};
  std::string out(length + 1, '\0');
  status = NAPI(napi_get_value_string_utf8)(env, value, out.data(), out.size(), &length);
  if (status != napi_ok) return Failure{status, "Failed to convert JavaScript value into a string"};
  out.resize(length);
  return out;
}

Result<Float32View> float32_from_js(napi_env env, napi_value value) {
  napi_typedarray_type type = napi_int8_array;
  size_t length = 0;
  void* data = nullptr;
  napi_value buffer = nullptr;
  size_t byte_offset = 0;
  napi_status status =
      NAPI(napi_get_typedarray_info)(env, value, &type, &length, &data, &buffer, &byte_offset);
  if (status != napi_ok) return Failure{status, "Get TypedArray info failed"};
  if (type != napi_float32_array) {
    return Failure{napi_invalid_arg,
                   std::string("Expected Float32Array, got ") + element_kind(type) + "Array"};
  }
  // Node-API already points `data` at the view's first element, past its byte offset.
  return Float32View(static_cast<const float*>(data), length);
}

Failure enum_not_a_number(const char* enum_name, const Failure& number_failure) {
  return Failure{number_failure.status, std::string("Failed to convert napi value into enum `") +
                                            enum_name + "`. " + status_name(number_failure.status) +
                                            ", " + number_failure.message};
}

Failure enum_no_variant(const char* enum_name, int32_t value) {
  return Failure{napi_invalid_arg, "value `" + std::to_string(value) +
                                       "` does not match any variant of enum `" + enum_name + "`"};
}

}  // namespace sonalith::binding
