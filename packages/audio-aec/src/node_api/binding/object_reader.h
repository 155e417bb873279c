#pragma once
// Reads an options object key by key, in the order the caller asks for them. A key whose value
// is undefined counts as missing; an optional key holding null is present and must convert.
// A value that is not an object fails with "ObjectExpected" before any key is read.
#include <node_api.h>

#include <optional>
#include <string>

#include "binding/from_js.h"

namespace sonalith::binding {

class ObjectReader {
 public:
  ObjectReader(napi_env env, napi_value object, const char* record_name)
      : env_(env), object_(object), record_name_(record_name) {}

  // Each returns false after the first failure; later reads are skipped.
  template <class T>
  bool required(const char* key, T& out) {
    napi_value value = nullptr;
    if (!fetch(key, &value)) return false;
    if (value == nullptr) return fail(Failure{napi_invalid_arg, std::string("Missing field `") + key + "`"});
    return convert(key, value, out);
  }

  template <class T>
  bool optional(const char* key, std::optional<T>& out) {
    napi_value value = nullptr;
    if (!fetch(key, &value)) return false;
    if (value == nullptr) {
      out.reset();
      return true;
    }
    T converted{};
    if (!convert(key, value, converted)) return false;
    out = std::move(converted);
    return true;
  }

  bool ok() const { return !failure_.has_value(); }
  const Failure& failure() const { return *failure_; }

 private:
  // Stores nullptr for a missing (undefined) key.
  bool fetch(const char* key, napi_value* value);
  bool check_object();

  template <class T>
  bool convert(const char* key, napi_value value, T& out) {
    auto converted = FromJs<T>::convert(env_, value);
    if (!converted.ok()) {
      const Failure& f = converted.failure();
      return fail(Failure{f.status, f.message + " on " + record_name_ + "." + key});
    }
    out = std::move(converted.value());
    return true;
  }

  bool fail(Failure failure) {
    failure_ = std::move(failure);
    return false;
  }

  napi_env env_;
  napi_value object_;
  const char* record_name_;
  bool object_checked_ = false;
  std::optional<Failure> failure_;
};

}  // namespace sonalith::binding
