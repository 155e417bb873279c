#include "js_guard.h"

#include "node_support/throw_error.h"

namespace pointerscope {

void ThrowNativeFailure(Napi::Env env, const char* what) { node_support::ThrowError(env, what); }

}  // namespace pointerscope
