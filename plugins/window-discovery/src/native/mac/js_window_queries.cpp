// The window-list exports: getWindowFrameBounds, getAllWindowFrameBounds, getAllWindows,
// getActiveWindow, isMenuOrPopupActive.
#include <unistd.h>

#include "js_exports.h"
#include "js_values.h"
#include "window_queries.h"

namespace panescout {
namespace {

// The owner as both the name and the executable name, as the host's window records expect.
Napi::Object infoObject(Napi::Env env, const std::string& ownerName, pid_t pid) {
  Napi::Object info = Napi::Object::New(env);
  info.Set("name", ownerName);
  info.Set("execName", ownerName);
  info.Set("processId", pid);
  return info;
}

Napi::Object positionObject(Napi::Env env, CGRect frame) {
  Napi::Object position = RectObject(env, frame);
  position.Set("isFullScreen", false);
  return position;
}

Napi::Object listEntry(Napi::Env env, const ListedWindow& window) {
  Napi::Object entry = Napi::Object::New(env);
  entry.Set("id", static_cast<double>(window.id));
  entry.Set("title", window.title);
  entry.Set("ownerName", window.ownerName);
  SetFrame(entry, window.bounds);
  entry.Set("layer", window.layer);
  return entry;
}

}  // namespace

Napi::Value GetWindowFrameBounds(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto id = WindowIdForLookup(info);
  if (!id) return env.Null();
  auto bounds = WindowFrameBoundsOf(*id);
  if (!bounds) return env.Null();
  Napi::Object result = RectObject(env, bounds->bounds);
  result.Set("layer", bounds->layer);
  result.Set("ownerName", bounds->ownerName);
  return result;
}

Napi::Value GetAllWindowFrameBounds(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto windows = AllWindowFrameBounds();
  if (!windows) return Napi::Array::New(env);
  Napi::Array result = Napi::Array::New(env, windows->size());
  for (size_t i = 0; i < windows->size(); ++i) {
    if ((*windows)[i]) result.Set(static_cast<uint32_t>(i), listEntry(env, *(*windows)[i]));
  }
  return result;
}

Napi::Value GetAllWindows(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto windows = AllWindows(getpid());
  Napi::Array result = Napi::Array::New(env, windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    Napi::Object window = listEntry(env, windows[i]);
    window.Set("position", positionObject(env, windows[i].bounds));
    window.Set("info", infoObject(env, windows[i].ownerName, windows[i].ownerPid));
    result.Set(static_cast<uint32_t>(i), window);
  }
  return result;
}

Napi::Value GetActiveWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto window = FrontmostFocusedWindow();
  if (!window) return env.Null();
  Napi::Object result = Napi::Object::New(env);
  result.Set("id", static_cast<double>(window->id));
  result.Set("title", window->title);
  result.Set("ownerName", window->appName);
  SetFrame(result, window->frame);
  result.Set("position", positionObject(env, window->frame));
  result.Set("info", infoObject(env, window->appName, window->pid));
  return result;
}

Napi::Value IsMenuOrPopupActive(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), panescout::IsMenuOrPopupActive());
}

}  // namespace panescout
