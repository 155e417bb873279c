// A test-only addon over node_support, so that its Node-facing helpers are tried in a real Node.
#include <napi.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "node_support/environment_cleanup.h"
#include "node_support/exported_functions.h"
#include "node_support/option_reader.h"
#include "node_support/thread_safe_callback.h"
#include "node_support/throw_error.h"

namespace {

std::atomic<int> g_cleanupRuns{0};
void CountCleanup() { ++g_cleanupRuns; }

// readOptions(value, notUndefined): what the reader took, key by key, until it stopped.
Napi::Value ReadOptions(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const auto presence = info.Length() > 1 && info[1].ToBoolean().Value() ? node_support::OptionReader::Presence::kNotUndefined
                                                                          : node_support::OptionReader::Presence::kHasProperty;
  node_support::OptionReader reader(env, info.Length() > 0 ? info[0] : env.Undefined(), presence);
  int32_t a = -1;
  uint32_t b = 7;
  bool c = true;
  const bool readA = reader.Int32("a", a);
  const bool readB = reader.Uint32("b", b);
  const bool readC = reader.Boolean("c", c);
  auto d = reader.Get("d");
  if (reader.Stopped()) return Napi::Value();
  Napi::Object result = Napi::Object::New(env);
  if (readA) result.Set("a", a);
  if (readB) result.Set("b", b);
  if (readC) result.Set("c", c);
  if (d) result.Set("d", *d);
  return result;
}

struct Number {
  double value;
};
void DeliverNumber(Napi::Env env, Napi::Function fn, Number& n) { fn.Call({Napi::Number::New(env, n.value)}); }
using NumberCallback = node_support::TypedCallback<Number, DeliverNumber>;

// callFromThread(fn, count, abort): another thread queues 0..count-1 and then releases (or
// aborts), all before this returns; undefined with the Node-API error pending when fn is not usable.
Napi::Value CallFromThread(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  NumberCallback callback = NumberCallback::Create(env, info[0], "probe");
  if (!callback) return Napi::Value();
  const int count = info[1].As<Napi::Number>().Int32Value();
  const bool abort = info[2].ToBoolean().Value();
  std::thread([callback, count, abort] {
    for (int i = 0; i < count; ++i) {
      auto n = std::make_unique<Number>(Number{static_cast<double>(i)});
      callback.Queue(n);
    }
    if (abort)
      callback.Abort();
    else
      callback.Release();
    // Closed now: queueing again is refused and the payload stays here.
    auto late = std::make_unique<Number>(Number{-1});
    if (callback.Queue(late) != napi_closing || !late) std::abort();
  }).join();
  return Napi::Boolean::New(env, true);
}

// holdUnreferenced(fn): a callback that is never released but does not keep the loop alive.
Napi::Value HoldUnreferenced(const Napi::CallbackInfo& info) {
  static auto* held = new NumberCallback;
  *held = NumberCallback::Create(info.Env(), info[0], "probe-held");
  held->SetKeepsLoopAlive(false);
  return info.Env().Undefined();
}

// queueFromThreadForever(fn): a thread queues until the callback is closed by the end of its
// environment; the payloads of refused calls stay with the thread.
Napi::Value QueueUntilClosed(const Napi::CallbackInfo& info) {
  NumberCallback callback = NumberCallback::Create(info.Env(), info[0], "probe-flood");
  if (!callback) return Napi::Value();
  callback.SetKeepsLoopAlive(false);
  std::thread([callback] {
    for (double i = 0;; ++i) {
      auto n = std::make_unique<Number>(Number{i});
      if (callback.Queue(n) == napi_closing) return;
      std::this_thread::yield();
    }
  }).detach();
  return info.Env().Undefined();
}

Napi::Value RegisterCleanup(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), node_support::AddEnvironmentCleanupOnce(info.Env(), CountCleanup));
}

Napi::Value CleanupRuns(const Napi::CallbackInfo& info) { return Napi::Number::New(info.Env(), g_cleanupRuns); }

// failNumberConversion(value): a failed Node-API call turned into the pending error.
Napi::Value FailNumberConversion(const Napi::CallbackInfo& info) {
  int32_t out = 0;
  node_support::Check(info.Env(), napi_get_value_int32(info.Env(), info[0], &out));
  return Napi::Number::New(info.Env(), out);
}

// throwTwice(): the first error thrown wins.
Napi::Value ThrowTwice(const Napi::CallbackInfo& info) {
  node_support::ThrowTypeError(info.Env(), "first");
  node_support::ThrowError(info.Env(), "second");
  return Napi::Value();
}

// throwNative(kind): a native exception escaping an export.
Napi::Value ThrowNative(const Napi::CallbackInfo& info) {
  const std::string kind = info[0].As<Napi::String>().Utf8Value();
  if (kind == "allocation") throw std::bad_alloc();
  if (kind == "runtime") throw std::runtime_error("engine failed");
  throw 42;
}

constexpr node_support::ExportedFunction kExports[] = {
    {"readOptions", ReadOptions},
    {"callFromThread", CallFromThread},
    {"holdUnreferenced", HoldUnreferenced},
    {"queueUntilClosed", QueueUntilClosed},
    {"registerCleanup", RegisterCleanup},
    {"cleanupRuns", CleanupRuns},
    {"failNumberConversion", FailNumberConversion},
    {"throwTwice", ThrowTwice},
    {"throwNative", ThrowNative},
};

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  node_support::SetExportedFunctions(env, exports, kExports);
  return exports;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, Init);
}
__attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1() { return 8; }
}
