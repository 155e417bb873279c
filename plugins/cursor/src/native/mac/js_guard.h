// Keeps native exceptions out of Node-API: framework exceptions are caught by the engine itself;
// anything else (an allocation that failed) becomes a JavaScript Error for the caller.
#pragma once

#include <napi.h>

#include <exception>

#include "node_support/throw_error.h"

namespace pointerscope {

// Runs `body`, which builds the result; an empty value when a JavaScript exception is pending
// afterwards (a failed Node-API call), as node-addon-api without native exceptions returns.
template <class Body>
Napi::Value Guarded(const Napi::CallbackInfo& info, Body&& body) {
  Napi::Env env = info.Env();
  Napi::Value result;
  try {
    result = body(env);
  } catch (const std::exception& e) {
    node_support::ThrowError(env, e.what());
  } catch (...) {
    node_support::ThrowError(env, "unknown native failure");
  }
  if (env.IsExceptionPending()) return Napi::Value();
  return result;
}

}  // namespace pointerscope
