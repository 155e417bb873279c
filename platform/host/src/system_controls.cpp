// host.system: the simulated operating system.
//   setOSVersion([major, minor, patch])    osVersion() -> [major, minor, patch]
//   raiseUncaughtException(reason, [symbols...]): a framework queue raises a framework exception
//         that nobody catches, with that call stack; the process then ends (child processes only)
#include "controls.h"
#include "macsim/dispatch.h"
#include "macsim/exception.h"
#include "macsim/process_info.h"

namespace {

using macsim_host::throw_type_error;

Napi::Value set_os_version(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsArray() || info[0].As<Napi::Array>().Length() != 3)
    return throw_type_error(env, "version must be [major, minor, patch]");
  long parts[3];
  for (uint32_t i = 0; i < 3; ++i) {
    Napi::Value v = info[0].As<Napi::Array>().Get(i);
    if (!v.IsNumber()) return throw_type_error(env, "version must be [major, minor, patch]");
    parts[i] = v.As<Napi::Number>().Int64Value();
  }
  macsim::set_operating_system_version({parts[0], parts[1], parts[2]});
  return env.Undefined();
}

Napi::Value os_version(const Napi::CallbackInfo& info) {
  const auto v = NSProcessInfo::processInfo().operatingSystemVersion();
  Napi::Array out = Napi::Array::New(info.Env(), 3);
  out.Set(0u, Napi::Number::New(info.Env(), v.majorVersion));
  out.Set(1u, Napi::Number::New(info.Env(), v.minorVersion));
  out.Set(2u, Napi::Number::New(info.Env(), v.patchVersion));
  return out;
}

Napi::Value raise_uncaught_exception(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string reason;
  if (!macsim_host::string_arg(info, 0, "reason", reason)) return env.Undefined();
  std::vector<std::string> symbols;
  if (info.Length() > 1 && info[1].IsArray()) {
    Napi::Array a = info[1].As<Napi::Array>();
    for (uint32_t i = 0; i < a.Length(); ++i) symbols.push_back(a.Get(i).ToString().Utf8Value());
  }
  dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [reason, symbols] {
    throw macsim::NSException(NSGenericException, reason, symbols);
  });
  return env.Undefined();
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("setOSVersion", Napi::Function::New(env, set_os_version));
  target.Set("osVersion", Napi::Function::New(env, os_version));
  target.Set("raiseUncaughtException", Napi::Function::New(env, raise_uncaught_exception));
}

const bool registered = macsim_host::register_controls("system", install);

}  // namespace
