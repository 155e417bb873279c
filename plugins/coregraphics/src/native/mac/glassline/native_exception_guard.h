// Runs binding code so that no C++ exception (an allocation that fails) crosses into Node-API, which
// would end the host: the failure becomes a pending JavaScript Error instead.
#pragma once

#include <node_api.h>

#include <exception>

#include "node_support/throw_error.h"

template <class Body>
void without_native_exceptions(napi_env env, Body body) {
  try {
    body();
  } catch (const std::exception& failure) {
    node_support::ThrowError(env, failure.what());
  } catch (...) {
    node_support::ThrowError(env, "native failure");
  }
}
