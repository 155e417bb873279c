#include "loop_pump.h"

#include <uv.h>

#include <cmath>

#include "macsim/runloop.h"

namespace macsim_host {
namespace {

constexpr int kPumpHandles = 2;  // the async wake-up and the timer

class LoopPump {
 public:
  explicit LoopPump(uv_loop_t* uv) : loop_(CFRunLoopGetCurrent()) {
    CFRetain(loop_);
    uv_async_init(uv, &wake_, [](uv_async_t* handle) { static_cast<LoopPump*>(handle->data)->pump(); });
    uv_timer_init(uv, &timer_);
    wake_.data = this;
    timer_.data = this;
    uv_unref(reinterpret_cast<uv_handle_t*>(&wake_));
    uv_unref(reinterpret_cast<uv_handle_t*>(&timer_));
    macsim::RunLoop::setWakeHook(loop_, [this] { uv_async_send(&wake_); });
    t_current = this;
    uv_async_send(&wake_);  // run whatever was posted before we attached
  }

  int pump() {
    const int ran = macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
    armTimer();
    return ran;
  }

  // Environment teardown: after the hook is removed no thread touches the handles, so they can be
  // closed; the pump frees itself when both are closed.
  void detach(napi_async_cleanup_hook_handle hook) {
    macsim::RunLoop::setWakeHook(loop_, nullptr);
    t_current = nullptr;
    hook_ = hook;
    const auto on_closed = [](uv_handle_t* handle) {
      auto* self = static_cast<LoopPump*>(handle->data);
      if (++self->closed_ == kPumpHandles) {
        napi_remove_async_cleanup_hook(self->hook_);
        delete self;
      }
    };
    uv_close(reinterpret_cast<uv_handle_t*>(&wake_), on_closed);
    uv_close(reinterpret_cast<uv_handle_t*>(&timer_), on_closed);
  }

  ~LoopPump() { CFRelease(loop_); }

  static thread_local LoopPump* t_current;

 private:
  void armTimer() {
    const auto seconds = macsim::RunLoop::secondsUntilNextTimer(loop_, kCFRunLoopDefaultMode);
    if (!seconds) {
      uv_timer_stop(&timer_);
      return;
    }
    const auto ms = static_cast<uint64_t>(std::ceil(*seconds * 1000.0));
    uv_timer_start(&timer_, [](uv_timer_t* handle) { static_cast<LoopPump*>(handle->data)->pump(); }, ms, 0);
  }

  CFRunLoopRef loop_;
  uv_async_t wake_{};
  uv_timer_t timer_{};
  napi_async_cleanup_hook_handle hook_ = nullptr;
  int closed_ = 0;
};

thread_local LoopPump* LoopPump::t_current = nullptr;

}  // namespace

bool attach_loop_pump(napi_env env) {
  uv_loop_t* uv = nullptr;
  if (napi_get_uv_event_loop(env, &uv) != napi_ok || !uv) {
    napi_throw_error(env, nullptr, "macsim_host: no event loop for this environment");
    return false;
  }
  // Node runs its main thread on the default loop and every Worker on a loop of its own.
  if (uv == uv_default_loop()) macsim::set_main_thread();
  if (LoopPump::t_current) return true;  // already attached for this thread's environment
  auto* pump = new LoopPump(uv);
  napi_status status = napi_add_async_cleanup_hook(
      env, [](napi_async_cleanup_hook_handle hook, void* arg) { static_cast<LoopPump*>(arg)->detach(hook); }, pump,
      nullptr);
  if (status != napi_ok) {
    napi_throw_error(env, nullptr, "macsim_host: could not register the environment cleanup hook");
    return false;
  }
  return true;
}

int pump_current_thread() {
  if (LoopPump::t_current) return LoopPump::t_current->pump();
  return macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
}

}  // namespace macsim_host
