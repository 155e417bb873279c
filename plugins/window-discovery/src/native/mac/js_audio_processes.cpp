// The audio-process exports: watchAudioProcesses, stopWatchingAudioProcesses,
// getRunningAudioProcesses and the three test hooks. All of them may run in any JavaScript
// environment: the watch's state has locks of its own.
#include <optional>

#include "audio_processes.h"
#include "js_event_channel.h"
#include "js_exports.h"

namespace panescout {
namespace {

constexpr const char* kAudioProcessesResource = "audio-processes";
constexpr int32_t kDefaultFloodMs = 1000;
constexpr int32_t kDefaultBurstCount = 50;

Napi::Object AudioProcessObject(Napi::Env env, const AudioProcessEvent& event) {
  const auto& processes = event.processes;
  Napi::Array pids = Napi::Array::New(env, processes.size());
  Napi::Array names = Napi::Array::New(env, processes.size());
  Napi::Array capturing = Napi::Array::New(env, processes.size());
  for (uint32_t i = 0; i < processes.size(); ++i) {
    pids.Set(i, processes[i].pid);
    names.Set(i, processes[i].name);
    capturing.Set(i, processes[i].capturing);
  }
  Napi::Object object = Napi::Object::New(env);
  object.Set("isActive", !processes.empty());
  object.Set("pids", pids);
  object.Set("processNames", names);
  object.Set("capturing", capturing);
  return object;
}

using AudioProcessesCallback = JsEventChannel<AudioProcessEvent, AudioProcessObject>;

std::optional<int32_t> Int32Argument(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsNumber()) return std::nullopt;
  return info[0].As<Napi::Number>().Int32Value();
}

}  // namespace

Napi::Value WatchAudioProcesses(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsFunction()) return env.Undefined();
  StopWatchingAudioProcessesImpl();
  auto channel = AudioProcessesCallback::Create(env, info[0].As<Napi::Function>(), kAudioProcessesResource);
  WatchAudioProcessesImpl(std::move(channel));
  return Napi::Boolean::New(env, true);
}

Napi::Value StopWatchingAudioProcesses(const Napi::CallbackInfo& info) {
  StopWatchingAudioProcessesImpl();
  return info.Env().Undefined();
}

Napi::Value GetRunningAudioProcesses(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto processes = GetExternalRunningAudioPIDsImpl();
  Napi::Array result = Napi::Array::New(env, processes.size());
  for (uint32_t i = 0; i < processes.size(); ++i) {
    Napi::Object process = Napi::Object::New(env);
    process.Set("pid", processes[i].pid);
    process.Set("name", processes[i].name);
    result.Set(i, process);
  }
  return result;
}

Napi::Value __testFloodAudioProcessChanges(const Napi::CallbackInfo& info) {
  StartAudioProcessFlood(Int32Argument(info).value_or(kDefaultFloodMs));
  return info.Env().Undefined();
}

Napi::Value __testUnrefAudioCallback(const Napi::CallbackInfo& info) {
  WithAudioProcessChannel([](EventChannel<AudioProcessEvent>* channel) {
    // Every channel of this watch is made by watchAudioProcesses below.
    if (channel) static_cast<AudioProcessesCallback*>(channel)->SetKeepsLoopAlive(false);
  });
  return info.Env().Undefined();
}

Napi::Value __testEnqueueAudioBurst(const Napi::CallbackInfo& info) {
  EmitAudioProcessBurst(Int32Argument(info).value_or(kDefaultBurstCount));
  return info.Env().Undefined();
}

}  // namespace panescout
