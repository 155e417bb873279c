// NSTimer over a run-loop timer of the scheduling thread.
#include "macsim/appkit.h"

struct NSTimer::State {
  std::mutex mutex;
  CFRunLoopTimerRef timer = nullptr;  // +1 while valid
};

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats,
                                                                 std::function<void()> block) {
  std::shared_ptr<NSTimer> timer(new NSTimer);
  timer->state_ = std::make_shared<State>();
  std::weak_ptr<State> weak = timer->state_;
  CFRunLoopTimerRef loopTimer = CFRunLoopTimerCreateWithHandler(
      kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + interval, repeats ? interval : 0, 0, 0,
      [block = std::move(block)](CFRunLoopTimerRef) { block(); });
  timer->state_->timer = loopTimer;
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), loopTimer, kCFRunLoopDefaultMode);
  return timer;
}

void NSTimer::invalidate() {
  CFRunLoopTimerRef timer;
  {
    std::lock_guard lock(state_->mutex);
    timer = std::exchange(state_->timer, nullptr);
  }
  if (!timer) return;
  CFRunLoopTimerInvalidate(timer);
  CFRelease(timer);
}

bool NSTimer::isValid() const {
  std::lock_guard lock(state_->mutex);
  return state_->timer && CFRunLoopTimerIsValid(state_->timer);
}

NSTimer::~NSTimer() {
  // The run loop keeps a scheduled timer after its owner lets go, as on the platform; only the
  // reference held here is given back.
  std::lock_guard lock(state_->mutex);
  if (state_->timer) CFRelease(std::exchange(state_->timer, nullptr));
}
