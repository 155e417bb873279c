// host.apps: the running applications of the workspace.
//   add({ pid, name, bundleId, frontmost, activateAnswers: { [options]: bool } })  name and bundleId
//       left out are nil; options not in activateAnswers answer true
//   remove(pid)   setFrontmost(pid)  (0: none)   frontmost() -> pid or 0
//   list() -> [{ pid, name, bundleId }]   activations() -> [{ pid, options, answer }]
// Launches (add of a new pid), quits (remove) and activations (setFrontmost, accepted activations)
// post the workspace's notifications on the main queue.
//   postWithoutApplication(name)  posts the workspace notification `name` with an empty userInfo
#include <cstdlib>

#include "controls.h"
#include "macsim/appkit.h"
#include "macsim/appkit_workspace.h"

namespace {

using macsim_host::throw_type_error;
using macsim_host::int32_arg;

std::optional<std::string> optional_string(const Napi::Value& value) {
  if (!value.IsString()) return std::nullopt;
  return value.As<Napi::String>().Utf8Value();
}

Napi::Value add(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) return throw_type_error(env, "application must be an object");
  Napi::Object options = info[0].As<Napi::Object>();
  if (!options.Get("pid").IsNumber()) return throw_type_error(env, "pid must be a number");
  macsim::RunningApplicationSpec details;
  details.pid = options.Get("pid").As<Napi::Number>().Int32Value();
  details.localizedName = optional_string(options.Get("name"));
  details.bundleIdentifier = optional_string(options.Get("bundleId"));
  Napi::Value answers = options.Get("activateAnswers");
  if (answers.IsObject()) {
    Napi::Object table = answers.As<Napi::Object>();
    Napi::Array keys = table.GetPropertyNames();
    for (uint32_t i = 0; i < keys.Length(); ++i) {
      const std::string key = keys.Get(i).ToString().Utf8Value();
      details.activateAnswers[std::strtoull(key.c_str(), nullptr, 10)] = table.Get(key).ToBoolean();
    }
  }
  macsim::applications().add(details);
  if (options.Get("frontmost").ToBoolean()) macsim::applications().setFrontmost(details.pid);
  return env.Undefined();
}

Napi::Value list(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto apps = macsim::applications().list();
  Napi::Array result = Napi::Array::New(env, apps.size());
  for (size_t i = 0; i < apps.size(); ++i) {
    Napi::Object app = Napi::Object::New(env);
    app.Set("pid", apps[i].pid);
    app.Set("name", apps[i].localizedName ? Napi::Value(Napi::String::New(env, *apps[i].localizedName)) : env.Null());
    app.Set("bundleId",
            apps[i].bundleIdentifier ? Napi::Value(Napi::String::New(env, *apps[i].bundleIdentifier)) : env.Null());
    result.Set(static_cast<uint32_t>(i), app);
  }
  return result;
}

Napi::Value activations(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto calls = macsim::applications().activations();
  Napi::Array result = Napi::Array::New(env, calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    Napi::Object call = Napi::Object::New(env);
    call.Set("pid", calls[i].pid);
    call.Set("options", static_cast<double>(calls[i].options));
    call.Set("answer", calls[i].answer);
    result.Set(static_cast<uint32_t>(i), call);
  }
  return result;
}

void install(Napi::Env env, Napi::Object target) {
  target.Set("add", Napi::Function::New(env, add));
  target.Set("remove", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               pid_t pid;
               if (int32_arg(info, 0, "pid", pid)) macsim::applications().remove(pid);
               return info.Env().Undefined();
             }));
  target.Set("setFrontmost", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               pid_t pid;
               if (int32_arg(info, 0, "pid", pid)) macsim::applications().setFrontmost(pid);
               return info.Env().Undefined();
             }));
  target.Set("frontmost", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
               return Napi::Number::New(info.Env(), macsim::applications().frontmost());
             }));
  target.Set("postWithoutApplication", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
               std::string name;
               if (macsim_host::string_arg(info, 0, "name", name))
                 NSWorkspaceNotificationCenter()->postNotification(NSNotification{name, nullptr, {}});
               return info.Env().Undefined();
             }));
  target.Set("list", Napi::Function::New(env, list));
  target.Set("activations", Napi::Function::New(env, activations));
}

const bool g_registered = macsim_host::register_controls("apps", install);

}  // namespace
