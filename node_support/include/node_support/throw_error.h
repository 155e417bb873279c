// The error form of the plug-in addons: a Node-API call that fails becomes a pending JavaScript
// Error built from Node-API's last error information (what node-addon-api does with native
// exceptions turned off), and the native function goes on with what it has.
//
//   napi_value result;
//   if (!node_support::Check(env, napi_create_object(env, &result))) return nullptr;
//   node_support::ThrowTypeError(env, "Expected window ID as number");
//
// None of these ever ends the process. An exception already pending wins (nothing new is
// thrown), and an environment that can no longer run JavaScript (a Worker being terminated)
// swallows the error: there is nobody left to receive it. node-addon-api's own error paths are
// built the same way for every target that links node_support
// (NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS).
#pragma once

#include <node_api.h>

namespace node_support {

// The Error for the last failed Node-API call on `env` (a TypeError for the "... expected"
// statuses), thrown unless an exception is pending already.
void ThrowLastError(napi_env env);

// True for napi_ok; otherwise ThrowLastError and false.
bool Check(napi_env env, napi_status status);

// Throws an Error / TypeError with `message` unless an exception is pending already.
void ThrowError(napi_env env, const char* message);
void ThrowTypeError(napi_env env, const char* message);

// Throws `error` unless an exception is pending already; dropped when the environment cannot run
// JavaScript any more.
void ThrowValue(napi_env env, napi_value error);

// Whether a JavaScript exception is pending (false when that cannot be asked).
bool IsExceptionPending(napi_env env);

}  // namespace node_support
