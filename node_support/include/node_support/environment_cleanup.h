// Work to do when a JavaScript environment (the main thread's or a Worker's) ends, registered
// once per environment however often the addon is loaded into it.
//
//   void EndWatchers() { ... }                       // acts on the addon's process-wide state
//   Napi::Object Init(Napi::Env env, Napi::Object exports) {
//     node_support::AddEnvironmentCleanupOnce(env, EndWatchers);
//
// Node aborts when one hook and argument are registered twice for an environment, which a second
// load of the module (after its require cache entry was dropped: a new napi_env, the same
// environment and event loop) would do. The event loop identifies the environment here.
// Registering also keeps the addon's file mapped for the rest of the process (module_residency.h):
// the hook is what every addon sets up when it is loaded.
#pragma once

#include <node_api.h>

namespace node_support {

using CleanupHook = void (*)();

// Runs `hook` when the environment of `env` ends; does nothing when `hook` is registered for that
// environment already. False, with a JavaScript Error pending, when it cannot be registered.
bool AddEnvironmentCleanupOnce(napi_env env, CleanupHook hook);

}  // namespace node_support
