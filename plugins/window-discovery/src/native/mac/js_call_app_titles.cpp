// The call-app exports: watchCallAppTitles, stopWatchingCallAppTitles, getCallAppWindowTitles.
#include "call_app_titles.h"
#include "macsim/accessibility.h"
#include "js_event_channel.h"
#include "js_exports.h"
#include "js_main_thread.h"
#include "node_support/throw_error.h"

namespace panescout {
namespace {

constexpr const char* kCallAppTitlesResource = "call-app-titles";

Napi::Object CallAppTitleObject(Napi::Env env, const CallAppTitleEvent& event) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("pid", event.pid);
  object.Set("title", event.title);
  return object;
}

using CallAppTitlesCallback = JsEventChannel<CallAppTitleEvent, CallAppTitleObject>;

// Each element as UTF-8 text, in order; an element that is not a string leaves the runtime's
// conversion error pending and counts as an empty name (which matches nothing). Once an error is
// pending no later element can be read, so reading stops there. Raw Node-API calls, so that a
// failure becomes the error form of node_support and never ends the host.
std::vector<std::string> NamesOf(napi_env env, napi_value array) {
  std::vector<std::string> names;
  uint32_t length = 0;
  if (!node_support::Check(env, napi_get_array_length(env, array, &length))) return names;
  for (uint32_t i = 0; i < length && !node_support::IsExceptionPending(env); ++i) {
    napi_value element = nullptr;
    if (!node_support::Check(env, napi_get_element(env, array, i, &element))) break;
    size_t size = 0;
    std::string name;
    if (node_support::Check(env, napi_get_value_string_utf8(env, element, nullptr, 0, &size))) {
      name.resize(size + 1);
      if (node_support::Check(env, napi_get_value_string_utf8(env, element, name.data(), name.size(), &size)))
        name.resize(size);
      else
        name.clear();
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

Napi::Value WatchCallAppTitles(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsArray() || !info[1].IsFunction()) return env.Undefined();
  if (!RequireMainThread(info, "watchCallAppTitles")) return env.Undefined();
  StopWatchingCallAppTitlesImpl();
  const std::vector<std::string> names = NamesOf(env, info[0]);
  // The caller gets the conversion error: no watch, and no callback that would keep the host alive.
  if (node_support::IsExceptionPending(env)) return Napi::Value();
  StartCallAppWatch(names, CallAppTitlesCallback::Create(env, info[1].As<Napi::Function>(), kCallAppTitlesResource));
  return Napi::Boolean::New(env, true);
}

Napi::Value StopWatchingCallAppTitles(const Napi::CallbackInfo& info) {
  if (RequireMainThread(info, "stopWatchingCallAppTitles")) StopWatchingCallAppTitlesImpl();
  return info.Env().Undefined();
}

Napi::Value GetCallAppWindowTitles(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsArray()) return Napi::Array::New(env);
  if (!RequireMainThread(info, "getCallAppWindowTitles")) return Napi::Array::New(env);
  // Names are read only with the permission, as the titles are.
  if (!AXIsProcessTrusted()) return Napi::Array::New(env);
  const auto windows = ListCallAppWindowTitles(NamesOf(env, info[0]));
  Napi::Array result = Napi::Array::New(env, windows.size());
  for (uint32_t i = 0; i < windows.size(); ++i) {
    Napi::Object window = Napi::Object::New(env);
    window.Set("appName", windows[i].appName);
    window.Set("title", windows[i].title);
    window.Set("pid", windows[i].pid);
    result.Set(i, window);
  }
  return result;
}

}  // namespace panescout
