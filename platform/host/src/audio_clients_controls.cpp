// host.audioClients: processes that use audio, as CoreAudio's process objects show them.
//   start({ pid, name, parent, input, output }) -> process object id   name left out: libproc reports
//       the machine's real process of that pid (a real child, for example)
//   setRunning(pid, { input, output }) -> bool    quit(pid) -> bool    processObject(pid) -> id or 0
//   setRunningSomewhere(deviceId, bool) -> bool   the device's "is running somewhere" flag
#include "controls.h"
#include "macsim/coreaudio_processes.h"

namespace {

using macsim_host::throw_type_error;
using macsim_host::int32_arg;

Napi::Value start(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(env, "client must be an object");
  Napi::Object options = info[0].As<Napi::Object>();
  if (!options.Get("pid").IsNumber()) return throw_type_error(env, "pid must be a number");
  macsim::AudioClientSpec details;
  details.pid = options.Get("pid").As<Napi::Number>().Int32Value();
  if (options.Get("name").IsString()) details.name = options.Get("name").As<Napi::String>().Utf8Value();
  if (options.Get("parent").IsNumber()) details.parent = options.Get("parent").As<Napi::Number>().Int32Value();
  details.input = options.Get("input").ToBoolean();
  details.output = options.Get("output").ToBoolean();
  return Napi::Number::New(env, macsim::audio_clients().start(details));
}

Napi::Value set_running(const Napi::CallbackInfo& info) {
  pid_t pid;
  if (!int32_arg(info, 0, "pid", pid)) return info.Env().Undefined();
  Napi::Object flags = info.Length() > 1 && info[1].IsObject() ? info[1].As<Napi::Object>() : Napi::Object::New(info.Env());
  return Napi::Boolean::New(info.Env(), macsim::audio_clients().setRunning(pid, flags.Get("input").ToBoolean(),
                                                                            flags.Get("output").ToBoolean()));
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("start", Napi::Function::New(env, start));
  target.Set("setRunning", Napi::Function::New(env, set_running));
  target.Set("quit", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               pid_t pid;
               if (!int32_arg(info, 0, "pid", pid)) return info.Env().Undefined();
               return Napi::Boolean::New(info.Env(), macsim::audio_clients().quit(pid));
             }));
  target.Set("processObject", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               pid_t pid;
               if (!int32_arg(info, 0, "pid", pid)) return info.Env().Undefined();
               return Napi::Number::New(info.Env(), macsim::audio_clients().processObject(pid));
             }));
  target.Set("setRunningSomewhere", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               if (info.Length() < 2 || !info[0].IsNumber()) return throw_type_error(info.Env(), "device must be a number");
               return Napi::Boolean::New(info.Env(), macsim::audio_clients().setDeviceRunningSomewhere(
                                                         info[0].As<Napi::Number>().Uint32Value(), info[1].ToBoolean()));
             }));
}

const bool g_registered = macsim_host::register_controls("audioClients", install);

}  // namespace
