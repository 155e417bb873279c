#include "buffer_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "macsim/malloc.h"

namespace {

using Stats = std::map<std::string, size_t>;

Stats stats(size_t active, size_t allocated, size_t pooled, size_t reused) {
  return {{"activePools", active}, {"totalAllocated", allocated}, {"totalPooled", pooled}, {"totalReused", reused}};
}

TEST(BufferPool, FreshPoolReportsZeros) {
  CoreGraphicsBufferPool pool;
  EXPECT_EQ(pool.getStats(), stats(0, 0, 0, 0));
}

TEST(BufferPool, SizeClassesAreWholeMultiplesOf64KiB) {
  const std::pair<size_t, size_t> table[] = {
      {1, 65536}, {65536, 65536}, {65537, 131072}, {1228800, 1245184}, {8294400, 8323072}};
  for (auto [request, cls] : table) EXPECT_EQ(CoreGraphicsBufferPool::sizeClass(request), cls) << request;
}

TEST(BufferPool, ReturnedBufferServesTheSameClass) {
  CoreGraphicsBufferPool pool;
  uint8_t* first = pool.getBuffer(640 * 480 * 4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pool.getStats(), stats(1, 1, 0, 0));
  pool.returnBuffer(first, 640 * 480 * 4);
  EXPECT_EQ(pool.getStats(), stats(1, 1, 1, 0));
  uint8_t* again = pool.getBuffer(1200000);
  EXPECT_EQ(again, first);
  EXPECT_EQ(pool.getStats(), stats(1, 1, 0, 1));
  pool.returnBuffer(again, 1200000);
}

TEST(BufferPool, LastInFirstOut) {
  CoreGraphicsBufferPool pool;
  uint8_t* a = pool.getBuffer(1000);
  uint8_t* b = pool.getBuffer(1000);
  pool.returnBuffer(a, 1000);
  pool.returnBuffer(b, 1000);
  uint8_t* first = pool.getBuffer(1000);
  uint8_t* second = pool.getBuffer(1000);
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  pool.returnBuffer(first, 1000);
  pool.returnBuffer(second, 1000);
}

TEST(BufferPool, KeepsAtMostFiveIdleBuffersPerClass) {
  CoreGraphicsBufferPool pool;
  std::vector<uint8_t*> buffers;
  for (int i = 0; i < 6; ++i) buffers.push_back(pool.getBuffer(4096));
  for (uint8_t* buffer : buffers) pool.returnBuffer(buffer, 4096);
  EXPECT_EQ(pool.getStats(), stats(1, 6, 5, 0));
}

TEST(BufferPool, ClassAskedForOnceCountsAsActive) {
  CoreGraphicsBufferPool pool;
  uint8_t* kept = pool.getBuffer(70000);
  pool.returnBuffer(pool.getBuffer(10), 10);
  EXPECT_EQ(pool.getStats(), stats(2, 2, 1, 0));
  malloc_zone_free(malloc_default_zone(), kept);
}

TEST(BufferPool, RequestTooLargeToRoundUpGivesNoBuffer) {
  CoreGraphicsBufferPool pool;
  EXPECT_EQ(pool.getBuffer(SIZE_MAX - 10), nullptr);
  EXPECT_EQ(pool.getStats().at("totalAllocated"), 0u);
}

TEST(BufferPool, ConcurrentUseKeepsCountsConsistent) {
  CoreGraphicsBufferPool pool;
  constexpr int kThreads = 4, kRounds = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&pool, t] {
      const size_t size = 65536 * static_cast<size_t>(t + 1);
      for (int i = 0; i < kRounds; ++i) {
        uint8_t* buffer = pool.getBuffer(size);
        buffer[0] = static_cast<uint8_t>(i);
        pool.returnBuffer(buffer, size);
      }
    });
  for (auto& thread : threads) thread.join();
  const auto s = pool.getStats();
  EXPECT_EQ(s.at("totalAllocated") + s.at("totalReused"), size_t{kThreads * kRounds});
  EXPECT_EQ(s.at("activePools"), size_t{kThreads});
  EXPECT_EQ(s.at("totalAllocated"), size_t{kThreads});
}

}  // namespace
