#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "fd_io.h"
#include "voxlet_test_support.h"

namespace voxlet {
namespace {

TEST(ReadExactlyTest, ReadsAcrossChunksAndStopsAtEnd) {
  testing::InputPipe input("abcdefg");
  EXPECT_EQ(readExactly(input.readEnd(), 0), std::vector<uint8_t>{});
  EXPECT_EQ(readExactly(input.readEnd(), 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(readExactly(input.readEnd(), 5), std::nullopt);  // only four bytes remain
  EXPECT_EQ(readExactly(input.readEnd(), 1), std::nullopt);
}

TEST(ReadExactlyTest, ABadDescriptorIsNothing) { EXPECT_EQ(readExactly(-1, 4), std::nullopt); }

TEST(WriteAllTest, LargeWritesArriveWholeAndAClosedReaderIsAFailureNotASignal) {
  std::signal(SIGPIPE, SIG_IGN);  // as the program does at start
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string big(1 << 20, 'x');  // larger than a pipe holds: the writer goes on after partial writes
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) received.append(chunk, got);
  });
  EXPECT_TRUE(writeAll(fds[1], big));
  close(fds[1]);
  reader.join();
  EXPECT_EQ(received.size(), big.size());

  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_FALSE(writeAll(fds[1], "lost\n"));
  close(fds[1]);
}

}  // namespace
}  // namespace voxlet
