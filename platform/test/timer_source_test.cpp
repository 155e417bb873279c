#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "macsim/dispatch.h"

namespace {

constexpr uint64_t kInterval = 5 * NSEC_PER_MSEC;

bool wait_for(dispatch_semaphore_t sem, int64_t seconds = 10) {
  return dispatch_semaphore_wait(sem, dispatch_time(DISPATCH_TIME_NOW, seconds * int64_t(NSEC_PER_SEC))) == 0;
}

class TimerSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { queue_ = dispatch_queue_create("timers", DISPATCH_QUEUE_SERIAL); }
  void TearDown() override {
    dispatch_sync(queue_, [] {});
    dispatch_release(queue_);
  }
  dispatch_source_t makeTimer(uint64_t interval) {
    dispatch_source_t timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue_);
    dispatch_source_set_timer(timer, DISPATCH_TIME_NOW, interval, 0);
    return timer;
  }
  dispatch_queue_t queue_ = nullptr;
};

TEST_F(TimerSourceTest, FiresRepeatedlyOnItsQueueOnceResumed) {
  dispatch_source_t timer = makeTimer(kInterval);
  dispatch_semaphore_t fired = dispatch_semaphore_create(0);
  std::atomic<int> count{0};
  std::atomic<bool> on_queue{true};
  dispatch_source_set_event_handler(timer, [&] {
    if (macsim::current_queue() != queue_) on_queue = false;
    if (++count == 5) dispatch_semaphore_signal(fired);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(count, 0) << "a timer source starts suspended";
  dispatch_resume(timer);
  ASSERT_TRUE(wait_for(fired));
  EXPECT_TRUE(on_queue);
  dispatch_source_cancel(timer);
  EXPECT_NE(dispatch_source_testcancel(timer), 0);
  dispatch_release(timer);
  dispatch_release(fired);
}

TEST_F(TimerSourceTest, OneShotFiresOnce) {
  dispatch_source_t timer = makeTimer(DISPATCH_TIME_FOREVER);
  std::atomic<int> count{0};
  dispatch_semaphore_t fired = dispatch_semaphore_create(0);
  dispatch_source_set_event_handler(timer, [&] {
    ++count;
    dispatch_semaphore_signal(fired);
  });
  dispatch_resume(timer);
  ASSERT_TRUE(wait_for(fired));
  EXPECT_FALSE(wait_for(fired, 0)) << "fired twice";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(count, 1);
  dispatch_source_cancel(timer);
  dispatch_release(timer);
  dispatch_release(fired);
}

TEST_F(TimerSourceTest, CancelWhileHandlerRunsLetsItFinishThenStops) {
  dispatch_source_t timer = makeTimer(kInterval);
  dispatch_semaphore_t in_handler = dispatch_semaphore_create(0);
  dispatch_semaphore_t let_go = dispatch_semaphore_create(0);
  dispatch_semaphore_t cancelled = dispatch_semaphore_create(0);
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  std::atomic<bool> cancel_after_finish{false};
  dispatch_source_set_event_handler(timer, [&] {
    if (++started == 1) {
      dispatch_semaphore_signal(in_handler);
      wait_for(let_go);
    }
    ++finished;
  });
  dispatch_source_set_cancel_handler(timer, [&] {
    cancel_after_finish = finished == started;
    dispatch_semaphore_signal(cancelled);
  });
  dispatch_resume(timer);
  ASSERT_TRUE(wait_for(in_handler));
  dispatch_source_cancel(timer);  // while the first handler is blocked
  EXPECT_FALSE(wait_for(cancelled, 0)) << "the cancel handler must wait for the running handler";
  dispatch_semaphore_signal(let_go);
  ASSERT_TRUE(wait_for(cancelled));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(cancel_after_finish);
  dispatch_release(timer);
  for (auto s : {in_handler, let_go, cancelled}) dispatch_release(s);
}

TEST_F(TimerSourceTest, SuspendStopsFiringAndResumeRestarts) {
  dispatch_source_t timer = makeTimer(kInterval);
  std::atomic<int> count{0};
  dispatch_source_set_event_handler(timer, [&] { ++count; });
  dispatch_resume(timer);
  while (count < 2) std::this_thread::yield();
  dispatch_suspend(timer);
  dispatch_sync(queue_, [] {});  // a firing already queued may still run
  const int frozen = count;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(count, frozen);
  dispatch_resume(timer);
  while (count < frozen + 2) std::this_thread::yield();
  dispatch_source_cancel(timer);
  dispatch_release(timer);
}

TEST_F(TimerSourceTest, ReleasedActiveTimerKeepsFiringUntilCancelled) {
  dispatch_source_t timer = makeTimer(kInterval);
  std::atomic<int> count{0};
  dispatch_source_set_event_handler(timer, [&] { ++count; });
  dispatch_resume(timer);
  dispatch_retain(timer);
  dispatch_release(timer);  // the system keeps a resumed timer alive as long as we do
  while (count < 3) std::this_thread::yield();
  dispatch_source_cancel(timer);
  dispatch_sync(queue_, [] {});
  const int after_cancel = count;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(count, after_cancel);
  dispatch_release(timer);
}

TEST_F(TimerSourceTest, CancelReleasesWhatTheHandlersCaptured) {
  auto owner = std::make_shared<int>(1);
  dispatch_source_t timer = makeTimer(kInterval);
  dispatch_source_set_event_handler(timer, [owner] {});
  dispatch_source_set_cancel_handler(timer, [owner] {});
  dispatch_resume(timer);
  dispatch_source_cancel(timer);
  dispatch_sync(queue_, [] {});  // the cancel handler has run
  EXPECT_EQ(owner.use_count(), 1);
  dispatch_release(timer);
}

}  // namespace
