// A finished block's captures are destroyed outside every lock of the queue that ran it: what
// they own may queue more work on that queue, or hold the last reference to it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "macsim/dispatch.h"

namespace {

bool wait_for(dispatch_semaphore_t done, int64_t seconds = 10) {
  return dispatch_semaphore_wait(done, dispatch_time(DISPATCH_TIME_NOW, seconds * int64_t(NSEC_PER_SEC))) == 0;
}

// Runs `on_destroy` when the last copy of the block that captured it goes away.
class DestroyHook {
 public:
  explicit DestroyHook(std::function<void()> on_destroy) : on_destroy_(std::move(on_destroy)) {}
  ~DestroyHook() { on_destroy_(); }

 private:
  std::function<void()> on_destroy_;
};

std::shared_ptr<DestroyHook> hook(std::function<void()> on_destroy) {
  return std::make_shared<DestroyHook>(std::move(on_destroy));
}

dispatch_queue_t serial_queue() { return dispatch_queue_create("captures", DISPATCH_QUEUE_SERIAL); }
dispatch_queue_t global_queue() { return dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0); }

class DispatchCaptures : public ::testing::TestWithParam<dispatch_queue_t (*)()> {};

TEST_P(DispatchCaptures, DestroyingCapturesMayQueueOnTheSameQueue) {
  dispatch_queue_t queue = GetParam()();
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  auto captured = hook([queue, done] { dispatch_async(queue, [done] { dispatch_semaphore_signal(done); }); });
  dispatch_async(queue, [captured = std::move(captured)] {});
  ASSERT_TRUE(wait_for(done)) << "the queue's thread waits on its own lock";

  // And the queue still takes work afterwards.
  dispatch_async(queue, [done] { dispatch_semaphore_signal(done); });
  ASSERT_TRUE(wait_for(done));
  dispatch_release(queue);
  dispatch_release(done);
}

INSTANTIATE_TEST_SUITE_P(SerialAndGlobal, DispatchCaptures, ::testing::Values(&serial_queue, &global_queue));

TEST(DispatchCaptures, DestroyingCapturesMayDropTheLastReferenceToTheQueue) {
  dispatch_queue_t queue = serial_queue();
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  // The block owns the caller's reference: the queue ends with it.
  auto owner = hook([queue, done] {
    dispatch_release(queue);
    dispatch_semaphore_signal(done);
  });
  dispatch_async(queue, [owner = std::move(owner)] {});
  ASSERT_TRUE(wait_for(done)) << "the queue's thread waits on its own lock";
  dispatch_release(done);
}

}  // namespace
