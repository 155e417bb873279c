#pragma once
// Conversion of native results to JavaScript values. ToJs<T>::convert returns the Node-API
// status of the conversion and stores the value.
#include <node_api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/node_api_table.h"
#include "binding/sample_vector.h"

namespace sonalith::binding {

template <class T>
struct ToJs;

napi_status samples_to_js(napi_env env, SampleVector&& samples, napi_value* out);

template <>
struct ToJs<bool> {
  static napi_status convert(napi_env env, bool v, napi_value* out) {
    return NAPI(napi_get_boolean)(env, v, out);
  }
};
template <>
struct ToJs<double> {
  static napi_status convert(napi_env env, double v, napi_value* out) {
    return NAPI(napi_create_double)(env, v, out);
  }
};
template <>
struct ToJs<uint32_t> {
  static napi_status convert(napi_env env, uint32_t v, napi_value* out) {
    return NAPI(napi_create_uint32)(env, v, out);
  }
};
template <>
struct ToJs<std::string> {
  static napi_status convert(napi_env env, const std::string& v, napi_value* out) {
    return NAPI(napi_create_string_utf8)(env, v.data(), v.size(), out);
  }
};
template <>
struct ToJs<SampleVector> {
  static napi_status convert(napi_env env, SampleVector& v, napi_value* out) {
    return samples_to_js(env, std::move(v), out);
  }
};

// An absent optional result is null.
template <class T>
struct ToJs<std::optional<T>> {
  static napi_status convert(napi_env env, std::optional<T>& v, napi_value* out) {
    if (!v) return NAPI(napi_get_null)(env, out);
    return ToJs<T>::convert(env, *v, out);
  }
};

// Builds a result record: required fields are defined together first, in declaration order,
// then each present optional field is set, in the same order. Every key is a writable,
// enumerable, configurable data property; an absent optional field is not set at all.
class RecordWriter {
 public:
  explicit RecordWriter(napi_env env) : env_(env) {}

  template <class T>
  RecordWriter& required(const char* key, T value) {
    napi_value js = nullptr;
    note(ToJs<T>::convert(env_, value, &js));
    required_.push_back(napi_property_descriptor{key, nullptr, nullptr, nullptr, nullptr, js,
                                                 napi_default_jsproperty, nullptr});
    return *this;
  }

  template <class T>
  RecordWriter& optional(const char* key, const std::optional<T>& value) {
    if (!value) return *this;
    napi_value js = nullptr;
    T copy = *value;
    note(ToJs<T>::convert(env_, copy, &js));
    optional_.push_back({key, js});
    return *this;
  }

  napi_status finish(napi_value* out);

 private:
  void note(napi_status status) {
    if (status_ == napi_ok) status_ = status;
  }

  struct Field {
    const char* key;
    napi_value value;
  };
  napi_env env_;
  napi_status status_ = napi_ok;
  std::vector<napi_property_descriptor> required_;
  std::vector<Field> optional_;
};

}  // namespace sonalith::binding
