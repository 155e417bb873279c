// Attaches the calling JavaScript thread's run loop (and on the main thread the main queue, which
// the main loop serves) to that thread's libuv loop. Work posted from any thread wakes a uv_async
// handle through the run loop's wake hook; a uv_timer follows the loop's next timer. Both handles
// are unreferenced, so they never keep the event loop alive by themselves.
#pragma once

#include <node_api.h>

namespace macsim_host {

// Attaches the pump of the environment's thread and registers its teardown with the environment.
// Returns false (after raising a JavaScript error) when it could not.
bool attach_loop_pump(napi_env env);

// Runs the calling thread's run loop (default mode) until idle; returns how many items ran.
int pump_current_thread();

}  // namespace macsim_host
