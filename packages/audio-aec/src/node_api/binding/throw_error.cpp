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

void throw_failure(napi_env env, const Failure& failure) {
  bool pending = false;
  NAPI(napi_is_exception_pending)(env, &pending);
  if (pending) {
    if (failure.status == napi_pending_exception) return;
    napi_value exception = nullptr;
    if (NAPI(napi_get_and_clear_last_exception)(env, &exception) == napi_ok) {
      NAPI(napi_throw)(env, exception);
    }
    return;
  }
  napi_value code = nullptr;
  napi_value message = nullptr;
  napi_value error = nullptr;
  const char* name = status_name(failure.status);
  if (NAPI(napi_create_string_utf8)(env, name, NAPI_AUTO_LENGTH, &code) != napi_ok) return;
  if (NAPI(napi_create_string_utf8)(env, failure.message.data(), failure.message.size(), &message) !=
      napi_ok) {
    return;
  }
  if (NAPI(napi_create_error)(env, code, message, &error) != napi_ok) return;
  NAPI(napi_throw)(env, error);
}

}  // namespace sonalith::binding
