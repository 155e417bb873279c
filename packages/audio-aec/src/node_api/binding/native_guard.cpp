#include "binding/native_guard.h"

#include <exception>
#include <new>

#include "binding/throw_error.h"

namespace sonalith::binding {
namespace {

// Short enough to need no allocation of its own: memory may be what ran out.
constexpr const char* kOutOfMemory = "out of memory";
constexpr const char* kNativeFailure = "native failure";

}  // namespace

void throw_native_exception(napi_env env) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    throw_status(env, napi_generic_failure, kOutOfMemory);
  } catch (const std::exception& error) {
    try {
      throw_failure(env, generic_failure(error.what()));
    } catch (...) {
      throw_status(env, napi_generic_failure, kNativeFailure);
    }
  } catch (...) {
    throw_status(env, napi_generic_failure, kNativeFailure);
  }
}

}  // namespace sonalith::binding
