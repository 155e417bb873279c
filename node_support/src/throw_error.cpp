#include "node_support/throw_error.h"

#include <cstring>
#include <string>

namespace node_support {
namespace {

constexpr const char* kUnknownFailure = "Error in native callback";

bool is_type_status(napi_status status) {
  return status == napi_object_expected || status == napi_string_expected || status == napi_boolean_expected ||
         status == napi_number_expected;
}

// Every step checks its status and gives up quietly: while a Worker is being terminated each
// of them may fail, and a failure here must not become a fatal error.
void throw_new(napi_env env, const char* message, bool typeError) {
  if (IsExceptionPending(env)) return;
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, message, NAPI_AUTO_LENGTH, &text) != napi_ok) return;
  const napi_status made = typeError ? napi_create_type_error(env, nullptr, text, &error)
                                     : napi_create_error(env, nullptr, text, &error);
  if (made != napi_ok) return;
  ThrowValue(env, error);
}

}  // namespace

bool IsExceptionPending(napi_env env) {
  bool pending = false;
  return napi_is_exception_pending(env, &pending) == napi_ok && pending;
}

void ThrowValue(napi_env env, napi_value error) {
  if (IsExceptionPending(env)) return;
  // Fails (napi_pending_exception without an exception, or napi_cannot_run_js) only when the
  // environment is terminating: the error is dropped.
  napi_throw(env, error);
}

void ThrowLastError(napi_env env) {
  // Read before any other call: every Node-API call resets the last error information.
  const napi_extended_error_info* info = nullptr;
  napi_status status = napi_generic_failure;
  std::string message = kUnknownFailure;
  if (napi_get_last_error_info(env, &info) == napi_ok && info) {
    status = info->error_code;
    if (info->error_message) message = info->error_message;
  }
  throw_new(env, message.c_str(), is_type_status(status));
}

bool Check(napi_env env, napi_status status) {
  if (status == napi_ok) return true;
  ThrowLastError(env);
  return false;
}

void ThrowError(napi_env env, const char* message) { throw_new(env, message, false); }
void ThrowTypeError(napi_env env, const char* message) { throw_new(env, message, true); }

}  // namespace node_support
