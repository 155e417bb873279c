#pragma once
#include <node_api.h>

#include "binding/failure.h"

namespace sonalith::binding {

// Throws `failure` as an Error with `code` set to its status name. When a JavaScript exception
// is already pending, that one wins: it is thrown again instead (or left alone when the status
// itself says an exception is pending).
void throw_failure(napi_env env, const Failure& failure) noexcept;

// Wraps a failed Node-API call: the status it returned and our message.
void throw_status(napi_env env, napi_status status, const char* message) noexcept;

}  // namespace sonalith::binding
