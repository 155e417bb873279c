#include "macsim/dispatch.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "macsim/runloop.h"

namespace {

// Waits for a dispatch semaphore with a generous limit, so a broken build fails instead of hanging.
bool wait_for(dispatch_semaphore_t done, int64_t seconds = 10) {
  return dispatch_semaphore_wait(done, dispatch_time(DISPATCH_TIME_NOW, seconds * int64_t(NSEC_PER_SEC))) == 0;
}

TEST(DispatchQueues, SerialQueueRunsInOrderOnOneNamedThread) {
  dispatch_queue_t queue = dispatch_queue_create("framepump", DISPATCH_QUEUE_SERIAL);
  EXPECT_STREQ(dispatch_queue_get_label(queue), "framepump");
  std::vector<int> order;  // touched only on the queue, read after a sync
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 100; ++i)
    dispatch_async(queue, [&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  std::string thread_name;
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  dispatch_async(queue, [&] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    dispatch_semaphore_signal(done);
  });
  ASSERT_TRUE(wait_for(done));
  dispatch_release(done);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  for (auto id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_EQ(thread_name, "framepump");
  dispatch_release(queue);
}

TEST(DispatchQueues, SyncWaitsForWorkQueuedBeforeIt) {
  dispatch_queue_t queue = dispatch_queue_create("sync-order", DISPATCH_QUEUE_SERIAL);
  dispatch_semaphore_t gate = dispatch_semaphore_create(0);
  std::atomic<bool> earlier_done{false};
  dispatch_async(queue, [&] {
    wait_for(gate);
    earlier_done = true;
  });
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dispatch_semaphore_signal(gate);
  });
  bool seen_done = false;
  dispatch_sync(queue, [&] {
    seen_done = earlier_done;
    EXPECT_EQ(macsim::current_queue(), queue);
    dispatch_assert_queue(queue);
  });
  EXPECT_TRUE(seen_done);
  opener.join();
  dispatch_release(gate);
  dispatch_release(queue);
}

TEST(DispatchQueues, CurrentQueueAndLabels) {
  dispatch_queue_t queue = dispatch_queue_create("glassline.frameQueue", DISPATCH_QUEUE_SERIAL);
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  dispatch_queue_t seen = nullptr;
  std::string label;
  dispatch_async(queue, [&] {
    seen = macsim::current_queue();
    label = dispatch_queue_get_label(DISPATCH_CURRENT_QUEUE_LABEL);
    dispatch_assert_queue_not(dispatch_get_main_queue());
    dispatch_semaphore_signal(done);
  });
  ASSERT_TRUE(wait_for(done));
  EXPECT_EQ(seen, queue);
  EXPECT_EQ(label, "glassline.frameQueue");
  // The test's main thread counts as the main queue.
  EXPECT_EQ(macsim::current_queue(), dispatch_get_main_queue());
  EXPECT_STREQ(dispatch_queue_get_label(dispatch_get_main_queue()), "com.apple.main-thread");
  EXPECT_STREQ(dispatch_queue_get_label(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0)), "com.apple.root.utility-qos");
  dispatch_release(done);
  dispatch_release(queue);
}

TEST(DispatchQueues, QueueLivesWhileWorkIsQueued) {
  dispatch_queue_t queue = dispatch_queue_create("short-lived", DISPATCH_QUEUE_SERIAL);
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  std::atomic<int> ran{0};
  for (int i = 0; i < 10; ++i) dispatch_async(queue, [&] { ++ran; });
  dispatch_async(queue, [&] { dispatch_semaphore_signal(done); });
  dispatch_release(queue);  // the owner lets go; queued blocks still run
  ASSERT_TRUE(wait_for(done));
  EXPECT_EQ(ran, 10);
  dispatch_release(done);
}

TEST(DispatchQueues, GlobalQueueRunsBlocksConcurrently) {
  // Three blocks that each wait until all three have started can only finish on three threads.
  constexpr int kBlocks = 3;
  std::atomic<int> started{0};
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  for (int i = 0; i < kBlocks; ++i)
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [&] {
      ++started;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started < kBlocks && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
      dispatch_semaphore_signal(done);
    });
  for (int i = 0; i < kBlocks; ++i) ASSERT_TRUE(wait_for(done));
  EXPECT_EQ(started, kBlocks);
  dispatch_release(done);
}

TEST(DispatchQueues, UtilityAndBackgroundWorkYieldsToInteractiveWork) {
  // The nice value each band's blocks run at: lower bands give way to the JavaScript thread.
  const struct {
    long identifier;
    int nice;
  } cases[] = {{QOS_CLASS_USER_INITIATED, 0}, {QOS_CLASS_DEFAULT, 0}, {QOS_CLASS_UTILITY, 10},
               {QOS_CLASS_BACKGROUND, 19}};
  for (const auto& c : cases) {
    std::promise<int> seen;
    dispatch_async(dispatch_get_global_queue(c.identifier, 0), [&] {
      seen.set_value(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))));
    });
    EXPECT_EQ(seen.get_future().get(), c.nice) << "queue " << c.identifier;
  }
}

TEST(DispatchQueues, AfterAndAsyncF) {
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  const auto start = std::chrono::steady_clock::now();
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 30 * NSEC_PER_MSEC), dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0),
                 [&] { dispatch_semaphore_signal(done); });
  ASSERT_TRUE(wait_for(done));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30)) << "ran before its time";

  dispatch_queue_t queue = dispatch_queue_create("f", DISPATCH_QUEUE_SERIAL);
  int value = 0;
  dispatch_async_f(queue, &value, [](void* context) { *static_cast<int*>(context) = 7; });
  dispatch_sync_f(queue, &value, [](void* context) { *static_cast<int*>(context) += 1; });
  EXPECT_EQ(value, 8);
  dispatch_release(queue);
  dispatch_release(done);
}

TEST(DispatchSemaphores, CountsAndTimesOut) {
  dispatch_semaphore_t sem = dispatch_semaphore_create(1);
  EXPECT_EQ(dispatch_semaphore_wait(sem, DISPATCH_TIME_NOW), 0);
  EXPECT_NE(dispatch_semaphore_wait(sem, DISPATCH_TIME_NOW), 0);
  EXPECT_NE(dispatch_semaphore_wait(sem, dispatch_time(DISPATCH_TIME_NOW, 10 * NSEC_PER_MSEC)), 0);
  std::thread signaller([&] { dispatch_semaphore_signal(sem); });
  EXPECT_EQ(dispatch_semaphore_wait(sem, DISPATCH_TIME_FOREVER), 0);
  signaller.join();
  EXPECT_EQ(dispatch_semaphore_create(-1), nullptr);
  dispatch_release(sem);
}

TEST(DispatchMainQueue, BlocksFromOtherThreadsRunOnTheMainThreadWhenDrained) {
  std::vector<bool> on_main;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) dispatch_async(dispatch_get_main_queue(), [&] { on_main.push_back(macsim::is_main_thread()); });
  });
  poster.join();
  EXPECT_TRUE(on_main.empty()) << "the main queue has no thread of its own";
  EXPECT_EQ(macsim::MainQueue::drain(), 3);
  EXPECT_EQ(on_main, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(macsim::MainQueue::empty());
}

TEST(DispatchMainQueue, SyncFromAnotherThreadWaitsForThePump) {
  std::atomic<bool> returned{false};
  bool ran_on_main = false;
  std::thread caller([&] {
    dispatch_sync(dispatch_get_main_queue(), [&] { ran_on_main = macsim::is_main_thread(); });
    returned = true;
  });
  while (macsim::MainQueue::empty()) std::this_thread::yield();
  EXPECT_FALSE(returned);
  EXPECT_EQ(macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode), 1);
  caller.join();
  EXPECT_TRUE(ran_on_main);
}

using DispatchDeathTest = ::testing::Test;

TEST(DispatchDeathTest, DeadlocksAbortWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(dispatch_sync(dispatch_get_main_queue(), [] {}), "main queue from the main thread would deadlock");
  EXPECT_DEATH(
      {
        dispatch_queue_t q = dispatch_queue_create("self", DISPATCH_QUEUE_SERIAL);
        dispatch_sync(q, [q] { dispatch_sync(q, [] {}); });
      },
      "onto the current queue 'self' would deadlock");
  EXPECT_DEATH(
      {
        dispatch_queue_t a = dispatch_queue_create("a", DISPATCH_QUEUE_SERIAL);
        dispatch_queue_t b = dispatch_queue_create("b", DISPATCH_QUEUE_SERIAL);
        dispatch_sync(a, [&] { dispatch_sync(b, [&] { dispatch_sync(a, [] {}); }); });
      },
      "onto the current queue 'a' would deadlock");
  EXPECT_DEATH(dispatch_assert_queue(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0)), "dispatch_assert_queue failed");
  EXPECT_DEATH(std::thread([] { macsim::MainQueue::drain(); }).join(), "off the main thread");
}

}  // namespace

// A block's captures are destroyed outside the queue's lock: a capture whose destructor queues more
// work on the same queue (the last reference to an object that stops itself) must not deadlock.
TEST(DispatchQueues, CapturesThatQueueWorkWhenDestroyed) {
  for (dispatch_queue_t queue : {dispatch_queue_create("capture.serial", DISPATCH_QUEUE_SERIAL),
                                 dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0)}) {
    auto done = std::make_shared<std::promise<void>>();
    struct QueuesOnDestruction {
      dispatch_queue_t queue;
      std::shared_ptr<std::promise<void>> done;
      ~QueuesOnDestruction() {
        if (done) dispatch_async(queue, [done = done] { done->set_value(); });
      }
    };
    auto capture = std::make_shared<QueuesOnDestruction>();
    capture->queue = queue;
    capture->done = done;
    auto finished = done->get_future();
    dispatch_async(queue, [capture = std::move(capture)] {});
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    if (queue != dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0)) dispatch_release(queue);
  }
}
