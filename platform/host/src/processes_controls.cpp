// host.processes: the simulated processes that libproc reports ahead of the machine's real ones.
//   add({ pid, name, parent })  parent defaults to 1     remove(pid)
#include "controls.h"
#include "macsim/libproc.h"

namespace {

using macsim_host::throw_type_error;

Napi::Value add(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(env, "process must be an object");
  Napi::Object options = info[0].As<Napi::Object>();
  if (!options.Get("pid").IsNumber()) return throw_type_error(env, "pid must be a number");
  macsim::SimulatedProcess process;
  process.pid = options.Get("pid").As<Napi::Number>().Int32Value();
  if (options.Get("name").IsString()) process.name = options.Get("name").As<Napi::String>().Utf8Value();
  if (options.Get("parent").IsNumber()) process.parent = options.Get("parent").As<Napi::Number>().Int32Value();
  macsim::processes().add(process);
  return env.Undefined();
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("add", Napi::Function::New(env, add));
  target.Set("remove", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               pid_t pid;
               if (macsim_host::int32_arg(info, 0, "pid", pid)) macsim::processes().remove(pid);
               return info.Env().Undefined();
             }));
}

const bool g_registered = macsim_host::register_controls("processes", install);

}  // namespace
