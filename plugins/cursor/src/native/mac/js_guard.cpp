#include "js_guard.h"

namespace pointerscope {

void ThrowNativeFailure(Napi::Env env, const char* what) {
  // Built without native exceptions: a throw that cannot reach JavaScript (a Worker being
  // terminated) is dropped, never fatal (NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS).
  if (env.IsExceptionPending()) return;
  Napi::Error::New(env, what).ThrowAsJavaScriptException();
}

}  // namespace pointerscope
