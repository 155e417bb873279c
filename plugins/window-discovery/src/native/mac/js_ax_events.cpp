// The accessibility-event exports: setEventCallback, startObservingPID, stopObservingPID,
// startGlobalFocusObserver, stopGlobalFocusObserver.
#include <memory>

#include "ax_events.h"
#include "js_event_channel.h"
#include "js_exports.h"
#include "js_main_thread.h"
#include "js_values.h"

namespace panescout {
namespace {

constexpr const char* kAxEventsResource = "ax-events";

Napi::Object AxEventObject(Napi::Env env, const AxEvent& event) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("type", event.type);
  object.Set("pid", event.pid);
  object.Set("windowId", static_cast<double>(event.windowId));
  SetFrame(object, event.frame);
  return object;
}

// The callback keeps the host's event loop alive only while something is observed: with every
// observer ended, a host that has nothing else to do may exit.
using AxEventsCallback = JsEventChannel<AxEvent, AxEventObject>;
std::weak_ptr<AxEventsCallback> g_axJsChannel;

void KeepLoopAliveWhileObserving() {
  if (auto channel = g_axJsChannel.lock()) channel->SetKeepsLoopAlive(ObservedPidCount() > 0 || GlobalFocusObserverOn());
}

}  // namespace

Napi::Value setEventCallback(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsFunction()) return env.Undefined();
  if (!RequireMainThread(info, "setEventCallback")) return env.Undefined();
  SetAxEventChannel(nullptr);
  auto channel = AxEventsCallback::Create(env, info[0].As<Napi::Function>(), kAxEventsResource);
  g_axJsChannel = channel;
  SetAxEventChannel(std::move(channel));
  SetObserverEndedHook(KeepLoopAliveWhileObserving);
  KeepLoopAliveWhileObserving();
  return env.Undefined();
}

Napi::Value startObservingPID(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) return Napi::Boolean::New(env, false);
  if (!RequireMainThread(info, "startObservingPID")) return Napi::Boolean::New(env, false);
  const bool observing = StartObservingPID(info[0].As<Napi::Number>().Int32Value());
  KeepLoopAliveWhileObserving();
  return Napi::Boolean::New(env, observing);
}

Napi::Value stopObservingPID(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) return Napi::Boolean::New(env, false);
  if (!RequireMainThread(info, "stopObservingPID")) return Napi::Boolean::New(env, false);
  const bool stopped = StopObservingPID(info[0].As<Napi::Number>().Int32Value());
  KeepLoopAliveWhileObserving();
  return Napi::Boolean::New(env, stopped);
}

Napi::Value startGlobalFocusObserver(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!RequireMainThread(info, "startGlobalFocusObserver")) return Napi::Boolean::New(env, false);
  const bool started = StartGlobalFocusObserver();
  KeepLoopAliveWhileObserving();
  return Napi::Boolean::New(env, started);
}

Napi::Value stopGlobalFocusObserver(const Napi::CallbackInfo& info) {
  if (RequireMainThread(info, "stopGlobalFocusObserver")) {
    StopGlobalFocusObserverImpl();
    KeepLoopAliveWhileObserving();
  }
  return info.Env().Undefined();
}

}  // namespace panescout
