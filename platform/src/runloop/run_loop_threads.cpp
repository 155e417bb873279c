// Which loop belongs to which thread, the main thread, and the pump's wake hooks.
#include <atomic>
#include <thread>

#include "run_loop_internal.h"
#include "run_loop_objects.h"

namespace macsim::runloop_detail {
namespace {

std::atomic<bool> g_main_thread_set{false};
std::atomic<std::thread::id> g_main_thread{};

// The calling thread's own loop, released when the thread ends.
struct ThreadLoop {
  LoopImpl* loop = nullptr;
  ~ThreadLoop() {
    if (loop) CFRelease(loop);
  }
};
thread_local ThreadLoop t_loop;

}  // namespace

LoopImpl* main_loop() {
  static auto* loop = new LoopImpl(CFObject::Immortal{});
  return loop;
}

LoopImpl* current_loop() {
  if (is_main_thread()) return main_loop();
  if (!t_loop.loop) t_loop.loop = new LoopImpl();
  return t_loop.loop;
}

void wake_main_run_loop() {
  std::lock_guard lock(membership_mutex());
  main_loop()->wakeLocked();
}

}  // namespace macsim::runloop_detail

namespace macsim {

bool set_main_thread() {
  bool expected = false;
  if (runloop_detail::g_main_thread_set.compare_exchange_strong(expected, true)) {
    runloop_detail::g_main_thread.store(std::this_thread::get_id());
  }
  return is_main_thread();
}

bool main_thread_marked() { return runloop_detail::g_main_thread_set.load(); }

bool is_main_thread() {
  return runloop_detail::g_main_thread_set.load() &&
         runloop_detail::g_main_thread.load() == std::this_thread::get_id();
}

void RunLoop::setWakeHook(CFRunLoopRef loop, std::function<void()> hook) {
  std::function<void()> previous;  // destroyed after the lock
  std::lock_guard lock(runloop_detail::membership_mutex());
  previous = std::exchange(static_cast<runloop_detail::LoopImpl*>(loop)->wake_hook, std::move(hook));
}

}  // namespace macsim

CFRunLoopRef CFRunLoopGetCurrent() { return macsim::runloop_detail::current_loop(); }
CFRunLoopRef CFRunLoopGetMain() { return macsim::runloop_detail::main_loop(); }
