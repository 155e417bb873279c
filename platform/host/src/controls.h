// How JavaScript test controls join macsim_host.node. A facade adds one file under
// platform/host/src/ that registers an installer while the addon loads:
//
//   #include "controls.h"
//   namespace {
//   void install(Napi::Env env, Napi::Object windows) {
//     windows.Set("add", Napi::Function::New(env, [](const Napi::CallbackInfo& info) { ... }));
//   }
//   const bool registered = macsim_host::register_controls("windows", install);
//   }
//
// At load, each installer gets a fresh object that becomes exports[name] (an empty name installs on
// the exports object itself), in name order. Installers run once per JavaScript environment (main
// thread and each Worker that loads the addon). Native exceptions are off: report bad arguments
// with macsim_host::throw_type_error and return undefined.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>

namespace macsim_host {

using ControlsInstaller = void (*)(Napi::Env env, Napi::Object target);

// Returns true so it can initialise a namespace-scope constant.
bool register_controls(const char* name, ControlsInstaller install);

// Called by the module entry: installs every registered set of controls on `exports`.
void install_controls(Napi::Env env, Napi::Object exports);

// Raises a TypeError in JavaScript and returns undefined for the native function to return.
Napi::Value throw_type_error(Napi::Env env, const std::string& message);

// The string argument at `index`, or false after raising a TypeError naming `what`.
bool string_arg(const Napi::CallbackInfo& info, size_t index, const char* what, std::string& out);

// The number argument at `index`, or false after raising a TypeError naming `what`. The integer
// forms convert as JavaScript's ToInt32 and ToUint32 do.
bool number_arg(const Napi::CallbackInfo& info, size_t index, const char* what, double& out);
bool int32_arg(const Napi::CallbackInfo& info, size_t index, const char* what, int32_t& out);
bool uint32_arg(const Napi::CallbackInfo& info, size_t index, const char* what, uint32_t& out);

// True when `value` is an array of exactly `count` numbers, which are copied to `out`.
bool number_list(const Napi::Value& value, size_t count, double* out);

}  // namespace macsim_host
