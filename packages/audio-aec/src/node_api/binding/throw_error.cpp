#include "binding/throw_error.h"

#include "binding/node_api_table.h"

namespace sonalith::binding {

const char* status_name(napi_status status) {
  static constexpr const char* kNames[] = {
      "Ok",
      "InvalidArg",
      "ObjectExpected",
      "StringExpected",
      "NameExpected",
      "FunctionExpected",
      "NumberExpected",
      "BooleanExpected",
      "ArrayExpected",
      "GenericFailure",
      "PendingException",
      "Cancelled",
      "EscapeCalledTwice",
      "HandleScopeMismatch",
      "CallbackScopeMismatch",
      "QueueFull",
      "Closing",
      "BigintExpected",
      "DateExpected",
      "ArrayBufferExpected",
      "DetachableArraybufferExpected",
      "WouldDeadlock",
      "NoExternalBuffersAllowed",
  };
  auto index = static_cast<unsigned>(status);
  return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "Unknown";
}

namespace {

// Builds and throws the Error; nothing here allocates on the native heap.
void throw_error(napi_env env, napi_status status, const char* message, size_t length) noexcept {
  napi_value code = nullptr;
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (NAPI(napi_create_string_utf8)(env, status_name(status), NAPI_AUTO_LENGTH, &code) != napi_ok) return;
  if (NAPI(napi_create_string_utf8)(env, message, length, &text) != napi_ok) return;
  if (NAPI(napi_create_error)(env, code, text, &error) != napi_ok) return;
  // A failing throw (an environment being torn down) is left at that: nothing may end the host.
  NAPI(napi_throw)(env, error);
}

// True when a JavaScript exception was already pending and has been dealt with.
bool keep_pending_exception(napi_env env, napi_status status) noexcept {
  bool pending = false;
  NAPI(napi_is_exception_pending)(env, &pending);
  if (!pending) return false;
  if (status == napi_pending_exception) return true;
  napi_value exception = nullptr;
  if (NAPI(napi_get_and_clear_last_exception)(env, &exception) == napi_ok) {
    NAPI(napi_throw)(env, exception);
  }
  return true;
}

}  // namespace

void throw_status(napi_env env, napi_status status, const char* message) noexcept {
  if (keep_pending_exception(env, status)) return;
  throw_error(env, status, message, NAPI_AUTO_LENGTH);
}

void throw_failure(napi_env env, const Failure& failure) noexcept {
  if (keep_pending_exception(env, failure.status)) return;
  throw_error(env, failure.status, failure.message.data(), failure.message.size());
}

}  // namespace sonalith::binding
