#pragma once
// A failure on its way to JavaScript: a Node-API status and a message. Every error this
// library throws is an Error whose `code` is the status name.
#include <node_api.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sonalith::binding {

struct Failure {
  napi_status status = napi_generic_failure;
  std::string message;
};

// The library's own failures (echo canceller, rejected levels, tap errors).
inline Failure generic_failure(std::string message) {
  return Failure{napi_generic_failure, std::move(message)};
}

// The name of a Node-API status as the `code` of a thrown Error.
const char* status_name(napi_status status);

// Either a value or the failure that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() { return std::get<T>(state_); }
  Failure& failure() { return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// An operation with no result that may fail.
class Status {
 public:
  Status() = default;
  Status(Failure failure) : failure_(std::move(failure)) {}
  static Status success() { return Status(); }

  bool ok() const { return !failure_.has_value(); }
  Failure& failure() { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace sonalith::binding
