// host.mach: the timebase, and what the calling JavaScript thread holds.
//   setTimebase(numer, denom)   timebase() -> { numer, denom }
//   threadPolicy() -> { period, computation, constraint, preemptible } | null   (the calling thread's)
//   threadPortReferences() -> references the calling thread's port still has out
//   outstandingPortReferences() -> the same over every thread
#include "controls.h"
#include "macsim/mach.h"

namespace {

using macsim_host::throw_type_error;

Napi::Value set_timebase(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsNumber() || !info[1].IsNumber())
    return throw_type_error(env, "numer and denom must be numbers");
  macsim::set_mach_timebase(info[0].As<Napi::Number>().Uint32Value(), info[1].As<Napi::Number>().Uint32Value());
  return env.Undefined();
}

Napi::Value timebase(const Napi::CallbackInfo& info) {
  const auto current = macsim::current_mach_timebase();
  Napi::Object out = Napi::Object::New(info.Env());
  out.Set("numer", current.numer);
  out.Set("denom", current.denom);
  return out;
}

Napi::Value thread_policy(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto policy = macsim::recorded_time_constraint_policy(macsim::current_thread_port());
  if (!policy) return env.Null();
  Napi::Object out = Napi::Object::New(env);
  out.Set("period", policy->period);
  out.Set("computation", policy->computation);
  out.Set("constraint", policy->constraint);
  out.Set("preemptible", policy->preemptible);
  return out;
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("setTimebase", Napi::Function::New(env, set_timebase));
  target.Set("timebase", Napi::Function::New(env, timebase));
  target.Set("threadPolicy", Napi::Function::New(env, thread_policy));
  target.Set("threadPortReferences", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), macsim::thread_port_references(macsim::current_thread_port()));
             }));
  target.Set("outstandingPortReferences", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), static_cast<double>(macsim::outstanding_thread_port_references()));
             }));
}

const bool g_registered = macsim_host::register_controls("mach", install);

}  // namespace
