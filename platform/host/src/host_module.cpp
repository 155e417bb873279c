// Module entry of macsim_host.node: attach this thread's loop pump, then install every control set.
#include <napi.h>

#include "controls.h"
#include "loop_pump.h"

namespace {

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  if (!macsim_host::attach_loop_pump(env)) return exports;
  macsim_host::install_controls(env, exports);
  return exports;
}

}  // namespace

NODE_API_MODULE(macsim_host, Init)
