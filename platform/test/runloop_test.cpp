#include "macsim/runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "macsim/dispatch.h"

namespace {

// A version-0 source that counts its performs.
struct CountingSource {
  CountingSource() {
    CFRunLoopSourceContext context{};
    context.info = this;
    context.perform = [](void* info) { ++static_cast<CountingSource*>(info)->performed; };
    source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
  }
  ~CountingSource() {
    CFRunLoopSourceInvalidate(source);
    CFRelease(source);
  }
  CFRunLoopSourceRef source;
  int performed = 0;
};

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { live_before_ = macsim::cf_live_count(); }
  void TearDown() override { EXPECT_EQ(macsim::cf_live_count(), live_before_); }
  long live_before_ = 0;
};

TEST_F(RunLoopTest, SourcesFireOnlyInMatchingModes) {
  const CFRunLoopMode kPrivate = CFSTR("com.brevvo.private-mode");
  struct Case {
    const char* label;
    CFRunLoopMode added_to;
    CFRunLoopMode run_in;
    bool fires;
  };
  const Case cases[] = {
      {"default in default", kCFRunLoopDefaultMode, kCFRunLoopDefaultMode, true},
      {"private in default", kPrivate, kCFRunLoopDefaultMode, false},
      {"private in private", kPrivate, kPrivate, true},
      {"default in tracking", kCFRunLoopDefaultMode, macsim::kEventTrackingRunLoopMode, false},
      {"common in default", kCFRunLoopCommonModes, kCFRunLoopDefaultMode, true},
      {"common in tracking", kCFRunLoopCommonModes, macsim::kEventTrackingRunLoopMode, true},
      {"common in private", kCFRunLoopCommonModes, kPrivate, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CountingSource counting;
    CFRunLoopAddSource(CFRunLoopGetCurrent(), counting.source, c.added_to);
    EXPECT_TRUE(CFRunLoopContainsSource(CFRunLoopGetCurrent(), counting.source, c.added_to));
    CFRunLoopSourceSignal(counting.source);
    macsim::RunLoop::runUntilIdle(c.run_in);
    EXPECT_EQ(counting.performed, c.fires ? 1 : 0);
    macsim::RunLoop::runUntilIdle(c.run_in);
    EXPECT_EQ(counting.performed, c.fires ? 1 : 0) << "a signal is consumed by one perform";
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), counting.source, c.added_to);
  }
}

TEST_F(RunLoopTest, SignalFromAnotherThreadWakesTheLoopAndItsHook) {
  std::thread([] {
    CountingSource counting;
    std::atomic<int> hook_calls{0};
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    macsim::RunLoop::setWakeHook(loop, [&] { ++hook_calls; });
    CFRunLoopAddSource(loop, counting.source, kCFRunLoopDefaultMode);
    const int calls_after_add = hook_calls;
    std::thread signaller([&] { CFRunLoopSourceSignal(counting.source); });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true), kCFRunLoopRunHandledSource);
    signaller.join();
    EXPECT_EQ(counting.performed, 1);
    EXPECT_GT(hook_calls, calls_after_add);
    macsim::RunLoop::setWakeHook(loop, nullptr);
    CFRunLoopRemoveSource(loop, counting.source, kCFRunLoopDefaultMode);
  }).join();
}

TEST_F(RunLoopTest, RepeatingTimerFiresWhileTheLoopRunsAndStopsWhenInvalidated) {
  // On a thread of its own: the main loop never runs out of work, since it serves the main queue.
  std::thread([] {
    int fired = 0;
    CFRunLoopTimerRef timer = CFRunLoopTimerCreateWithHandler(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 0.005, 0.005, 0, 0, [&](CFRunLoopTimerRef self) {
          if (++fired == 3) CFRunLoopTimerInvalidate(self);
        });
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    EXPECT_EQ(macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode), 0) << "not due yet";
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunFinished)
        << "the loop ends when its only timer is invalidated";
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
    EXPECT_FALSE(CFRunLoopContainsTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode));
    CFRelease(timer);
  }).join();
}

TEST_F(RunLoopTest, TimerInAPrivateModeWaitsForThatMode) {
  const CFRunLoopMode kPrivate = CFSTR("com.brevvo.timer-mode");
  struct Counter {
    int fired = 0;
  } counter;
  CFRunLoopTimerContext context{0, &counter, nullptr, nullptr, nullptr};
  CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
      kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() - 1, 0, 0, 0,
      [](CFRunLoopTimerRef, void* info) { ++static_cast<Counter*>(info)->fired; }, &context);
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kPrivate);
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  EXPECT_EQ(counter.fired, 0);
  macsim::RunLoop::runUntilIdle(kPrivate);
  EXPECT_EQ(counter.fired, 1);
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer)) << "a one-shot timer invalidates itself";
  CFRelease(timer);
}

TEST_F(RunLoopTest, MainQueueRunsWithTheMainLoopInCommonModesOnly) {
  ASSERT_TRUE(macsim::is_main_thread());
  ASSERT_EQ(CFRunLoopGetCurrent(), CFRunLoopGetMain());
  int ran = 0;
  dispatch_async(dispatch_get_main_queue(), [&] { ++ran; });
  macsim::RunLoop::runUntilIdle(CFSTR("com.brevvo.private-mode"));
  EXPECT_EQ(ran, 0);
  macsim::RunLoop::runUntilIdle(macsim::kEventTrackingRunLoopMode);
  EXPECT_EQ(ran, 1);
}

TEST_F(RunLoopTest, RunInModeReturnsStoppedTimedOutAndFinished) {
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopCommonModes, 0, false), kCFRunLoopRunFinished);
  // The main loop in a common mode serves the main queue, so it waits rather than finishing.
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false), kCFRunLoopRunTimedOut);
  std::thread stopper([] {
    while (true) {
      CFRunLoopMode mode = CFRunLoopCopyCurrentMode(CFRunLoopGetMain());
      if (mode) {
        CFRelease(mode);
        break;
      }
      std::this_thread::yield();
    }
    CFRunLoopStop(CFRunLoopGetMain());
  });
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunStopped);
  stopper.join();
  std::thread([] { EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunFinished); }).join();
}

TEST_F(RunLoopTest, AThreadsLoopIsFreedWhenTheThreadEnds) {
  const long before = macsim::cf_live_count();
  std::thread([] {
    CountingSource counting;
    CFRunLoopAddSource(CFRunLoopGetCurrent(), counting.source, kCFRunLoopCommonModes);
  }).join();
  EXPECT_EQ(macsim::cf_live_count(), before);
}

TEST_F(RunLoopTest, MainThreadIsTheFirstToClaimIt) {
  EXPECT_TRUE(macsim::is_main_thread());
  std::thread([] {
    EXPECT_FALSE(macsim::set_main_thread());
    EXPECT_FALSE(macsim::is_main_thread());
    EXPECT_NE(CFRunLoopGetCurrent(), CFRunLoopGetMain());
  }).join();
}

}  // namespace
