#pragma once
// No native exception may cross into the host: a callback's body runs under this guard, and
// whatever it throws (std::bad_alloc for a block too large to copy, above all) becomes a thrown
// JavaScript error in the library's form, with code "GenericFailure".
#include <node_api.h>

namespace sonalith::binding {

// Call only from inside a catch block: throws the exception in flight as a JavaScript error.
void throw_native_exception(napi_env env) noexcept;

template <class Body>
napi_value guarded(napi_env env, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    throw_native_exception(env);
    return nullptr;
  }
}

}  // namespace sonalith::binding
