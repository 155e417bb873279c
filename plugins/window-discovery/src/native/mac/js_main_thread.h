// The exports whose state the main run loop and main queue share without a lock may only run on
// the main thread: from a Worker they raise an Error saying so, instead of racing the main thread.
#pragma once

#include <napi.h>

namespace panescout {

// True on the main thread; otherwise raises Error "<name> must be called on the main thread" and
// returns false.
bool RequireMainThread(const Napi::CallbackInfo& info, const char* name);

}  // namespace panescout
