// The exports that reach a window through accessibility: getWindowUIFrames, focusWindow,
// minimizeWindow, maximizeWindow.
#include "js_exports.h"
#include "js_values.h"
#include "window_ui.h"

namespace panescout {
namespace {

void setKnown(Napi::Object target, const char* key, CGRect rect) {
  if (!CGRectIsNull(rect)) target.Set(key, RectObject(target.Env(), rect));
}

Napi::Value action(const Napi::CallbackInfo& info, bool (*act)(CGWindowID)) {
  auto id = WindowIdForAction(info);
  return Napi::Boolean::New(info.Env(), id && act(*id));
}

}  // namespace

Napi::Value GetWindowUIFrames(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto id = WindowIdForLookup(info);
  if (!id) return env.Null();
  auto frames = WindowUIFramesOf(*id);
  if (!frames) return env.Null();
  Napi::Object result = Napi::Object::New(env);
  setKnown(result, "frame", frames->frame);
  setKnown(result, "titlebar", frames->titlebar);
  setKnown(result, "toolbar", frames->toolbar);
  setKnown(result, "closeButton", frames->closeButton);
  setKnown(result, "minimizeButton", frames->minimizeButton);
  setKnown(result, "zoomButton", frames->zoomButton);
  result.Set("titlebarHeight", frames->titlebarHeight);
  return result;
}

Napi::Value FocusWindow(const Napi::CallbackInfo& info) { return action(info, FocusWindowWithId); }
Napi::Value MinimizeWindow(const Napi::CallbackInfo& info) { return action(info, MinimizeWindowWithId); }
Napi::Value MaximizeWindow(const Napi::CallbackInfo& info) { return action(info, ZoomWindowWithId); }

}  // namespace panescout
