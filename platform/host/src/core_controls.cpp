// The world-wide controls: host.reset(), host.pump(), host.cfLiveCount(), host.setRoot(path),
// host.faults.* and host.log.*.
#include <cmath>

#include "controls.h"
#include "loop_pump.h"
#include "macsim/corefoundation.h"
#include "macsim/faults.h"
#include "macsim/log.h"
#include "macsim/world.h"

namespace {

using macsim::Fault;
using macsim_host::string_arg;
using macsim_host::throw_type_error;

void install_world(Napi::Env env, Napi::Object host) {
  host.Set("reset", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
             macsim::world().reset();
             return info.Env().Undefined();
           }));
  host.Set("pump", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
             return Napi::Number::New(info.Env(), macsim_host::pump_current_thread());
           }));
  host.Set("cfLiveCount", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
             return Napi::Number::New(info.Env(), static_cast<double>(macsim::cf_live_count()));
           }));
  host.Set("setRoot", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
             std::string root;
             if (!string_arg(info, 0, "root", root)) return info.Env().Undefined();
             macsim::world().setRoot(root);
             return info.Env().Undefined();
           }));
}

// host.faults.set(name, { kind: 'null'|'status'|'raise'|'hold', status, name, reason, times })
Napi::Value set_fault(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string name;
  if (!string_arg(info, 0, "fault name", name)) return env.Undefined();
  if (info.Length() < 2 || !info[1].IsObject()) return throw_type_error(env, "fault must be an object");
  Napi::Object details = info[1].As<Napi::Object>();
  const Napi::Value kind_value = details.Get("kind");
  if (!kind_value.IsString()) return throw_type_error(env, "fault.kind must be 'null', 'status', 'raise' or 'hold'");
  const std::string kind = kind_value.As<Napi::String>().Utf8Value();

  std::optional<Fault> fault;
  if (kind == "null") {
    fault = Fault::null();
  } else if (kind == "hold") {
    fault = Fault::hold();
  } else if (kind == "status") {
    const Napi::Value status = details.Get("status");
    if (!status.IsNumber()) return throw_type_error(env, "fault.status must be a number");
    fault = Fault::status(status.As<Napi::Number>().Int32Value());
  } else if (kind == "raise") {
    const Napi::Value exception = details.Get("name");
    const Napi::Value reason = details.Get("reason");
    fault = Fault::raise(exception.IsString() ? exception.As<Napi::String>().Utf8Value() : "NSGenericException",
                         reason.IsString() ? reason.As<Napi::String>().Utf8Value() : "");
  } else {
    return throw_type_error(env, "fault.kind must be 'null', 'status', 'raise' or 'hold'");
  }
  const Napi::Value times = details.Get("times");
  if (!times.IsUndefined()) {
    if (!times.IsNumber() || times.As<Napi::Number>().DoubleValue() < 1)
      return throw_type_error(env, "fault.times must be a positive number");
    fault = fault->times(times.As<Napi::Number>().Int32Value());
  }
  macsim::faults().set(name, *fault);
  return env.Undefined();
}

void install_faults(Napi::Env env, Napi::Object faults) {
  faults.Set("set", Napi::Function::New(env, set_fault));
  faults.Set("clear", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               if (info.Length() == 0 || info[0].IsUndefined()) {
                 macsim::faults().clearAll();
                 return info.Env().Undefined();
               }
               std::string name;
               if (string_arg(info, 0, "fault name", name)) macsim::faults().clear(name);
               return info.Env().Undefined();
             }));
  faults.Set("release", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               std::string name;
               if (string_arg(info, 0, "fault name", name)) macsim::faults().release(name);
               return info.Env().Undefined();
             }));
  faults.Set("count", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               std::string name;
               if (!string_arg(info, 0, "fault name", name)) return info.Env().Undefined();
               return Napi::Number::New(info.Env(), static_cast<double>(macsim::faults().count(name)));
             }));
  faults.Set("held", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               std::string name;
               if (!string_arg(info, 0, "fault name", name)) return info.Env().Undefined();
               return Napi::Number::New(info.Env(), macsim::faults().held(name));
             }));
}

void install_log(Napi::Env env, Napi::Object log) {
  log.Set("lines", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
            const auto lines = macsim::system_log().lines();
            Napi::Array array = Napi::Array::New(info.Env(), lines.size());
            for (size_t i = 0; i < lines.size(); ++i) array.Set(static_cast<uint32_t>(i), lines[i]);
            return array;
          }));
  log.Set("clear", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
            macsim::system_log().clear();
            return info.Env().Undefined();
          }));
}

const bool g_registered = macsim_host::register_controls("", install_world) &&
                          macsim_host::register_controls("faults", install_faults) &&
                          macsim_host::register_controls("log", install_log);

}  // namespace
