// host.selfTest: native work that the host addon's own tests start, to watch the pump from
// JavaScript. Not meant for facade or deliverable tests.
#include <atomic>
#include <thread>

#include "controls.h"
#include "macsim/dispatch.h"
#include "macsim/exception.h"
#include "macsim/faults.h"
#include "macsim/log.h"
#include "macsim/runloop.h"
#include "macsim/world.h"

namespace {

std::atomic<int> g_main_queue_runs{0};
std::atomic<int> g_main_queue_runs_on_main{0};
std::atomic<int> g_timer_firings{0};

const bool g_reset_registered = macsim::world().addResetHook("host-self-test", [] {
  g_main_queue_runs = 0;
  g_main_queue_runs_on_main = 0;
  g_timer_firings = 0;
});

void install(Napi::Env env, Napi::Object self_test) {
  // Posts `count` blocks to the main queue from a background thread and returns once they are queued.
  self_test.Set("postToMainQueueFromThread", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                  const int count = info.Length() > 0 && info[0].IsNumber() ? info[0].As<Napi::Number>().Int32Value() : 1;
                  std::thread([count] {
                    for (int i = 0; i < count; ++i)
                      dispatch_async(dispatch_get_main_queue(), [] {
                        ++g_main_queue_runs;
                        if (macsim::is_main_thread()) ++g_main_queue_runs_on_main;
                      });
                  }).join();
                  return info.Env().Undefined();
                }));
  self_test.Set("mainQueueRecord", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                  Napi::Object record = Napi::Object::New(info.Env());
                  record.Set("ran", g_main_queue_runs.load());
                  record.Set("onMainThread", g_main_queue_runs_on_main.load());
                  return record;
                }));
  // A one-shot timer on the calling thread's run loop, `seconds` from now.
  self_test.Set("addRunLoopTimer", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                  const double seconds = info.Length() > 0 && info[0].IsNumber() ? info[0].As<Napi::Number>().DoubleValue() : 0;
                  CFRunLoopTimerRef timer = CFRunLoopTimerCreateWithHandler(
                      kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
                      [](CFRunLoopTimerRef) { ++g_timer_firings; });
                  CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
                  CFRelease(timer);
                  return info.Env().Undefined();
                }));
  self_test.Set("timerFirings", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                  return Napi::Number::New(info.Env(), g_timer_firings.load());
                }));
  // A facade call standing in for the real ones: counts, faults, and logs what it returned.
  self_test.Set("facadeCall", Napi::Function::New(env, [](const Napi::CallbackInfo& info) -> Napi::Value {
                  std::string name;
                  if (!macsim_host::string_arg(info, 0, "name", name)) return info.Env().Undefined();
                  try {
                    const auto hit = macsim::fault_point(name);
                    if (hit.is_null()) return info.Env().Null();
                    if (hit.is_status()) return Napi::Number::New(info.Env(), hit.status());
                    NSLog("%s: ok", name.c_str());
                    return Napi::String::New(info.Env(), "ok");
                  } catch (const macsim::NSException& e) {
                    return Napi::String::New(info.Env(), e.name() + ": " + e.reason());
                  }
                }));
  self_test.Set("isMainThread", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                  return Napi::Boolean::New(info.Env(), macsim::is_main_thread());
                }));
}

const bool g_registered = macsim_host::register_controls("selfTest", install);

}  // namespace
