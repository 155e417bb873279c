#pragma once
// Conversion of JavaScript arguments to native values. FromJs<T>::convert gives the value or
// the failure (status and message) that the caller throws.
#include <node_api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "binding/failure.h"
#include "binding/node_api_table.h"

namespace sonalith::binding {

// Samples of a Float32Array, read in place for the duration of one call and never kept.
using Float32View = std::span<const float>;

template <class T>
struct FromJs;

// Enums cross as numbers. A native enum opts in by specialising EnumTraits with its JavaScript
// name and the mapping from the integer.
template <class E>
struct EnumTraits;

template <class E>
concept JsEnum = requires(int32_t value) {
  { EnumTraits<E>::name } -> std::convertible_to<const char*>;
  { EnumTraits<E>::from_int(value) } -> std::same_as<std::optional<E>>;
};

bool is_nullish(napi_env env, napi_value value);
Result<double> number_from_js(napi_env env, napi_value value);
Result<uint32_t> uint32_from_js(napi_env env, napi_value value);
Result<int32_t> int32_from_js(napi_env env, napi_value value);
Result<bool> bool_from_js(napi_env env, napi_value value);
Result<std::string> string_from_js(napi_env env, napi_value value);
Result<Float32View> float32_from_js(napi_env env, napi_value value);
// The failure of an enum conversion, with the enum's JavaScript name.
Failure enum_not_a_number(const char* enum_name, const Failure& number_failure);
Failure enum_no_variant(const char* enum_name, int32_t value);

template <>
struct FromJs<double> {
  static Result<double> convert(napi_env env, napi_value v) { return number_from_js(env, v); }
};
template <>
struct FromJs<uint32_t> {
  static Result<uint32_t> convert(napi_env env, napi_value v) { return uint32_from_js(env, v); }
};
template <>
struct FromJs<bool> {
  static Result<bool> convert(napi_env env, napi_value v) { return bool_from_js(env, v); }
};
template <>
struct FromJs<std::string> {
  static Result<std::string> convert(napi_env env, napi_value v) { return string_from_js(env, v); }
};
template <>
struct FromJs<Float32View> {
  static Result<Float32View> convert(napi_env env, napi_value v) { return float32_from_js(env, v); }
};

template <class T>
struct FromJs<std::optional<T>> {
  static Result<std::optional<T>> convert(napi_env env, napi_value v) {
    if (is_nullish(env, v)) return std::optional<T>();
    auto inner = FromJs<T>::convert(env, v);
    if (!inner.ok()) return inner.failure();
    return std::optional<T>(std::move(inner.value()));
  }
};

template <JsEnum E>
struct FromJs<E> {
  static Result<E> convert(napi_env env, napi_value v) {
    auto number = int32_from_js(env, v);
    if (!number.ok()) return enum_not_a_number(EnumTraits<E>::name, number.failure());
    if (auto variant = EnumTraits<E>::from_int(number.value())) return *variant;
    return enum_no_variant(EnumTraits<E>::name, number.value());
  }
};

}  // namespace sonalith::binding
