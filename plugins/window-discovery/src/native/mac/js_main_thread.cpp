#include "js_main_thread.h"

#include <string>

#include "macsim/appkit.h"

namespace panescout {

bool RequireMainThread(const Napi::CallbackInfo& info, const char* name) {
  if (NSThread::isMainThread()) return true;
  Napi::Error::New(info.Env(), std::string(name) + " must be called on the main thread").ThrowAsJavaScriptException();
  return false;
}

}  // namespace panescout
