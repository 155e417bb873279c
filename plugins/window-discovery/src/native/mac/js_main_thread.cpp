#include "js_main_thread.h"

#include <string>

#include "macsim/appkit.h"
#include "node_support/throw_error.h"

namespace panescout {

bool RequireMainThread(const Napi::CallbackInfo& info, const char* name) {
  if (NSThread::isMainThread()) return true;
  node_support::ThrowError(info.Env(), (std::string(name) + " must be called on the main thread").c_str());
  return false;
}

}  // namespace panescout
