#include "fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace voxlet {

std::optional<std::vector<uint8_t>> readExactly(int fd, uint64_t count) {
  std::vector<uint8_t> buffer(count);
  uint64_t total = 0;
  while (total < count) {
    ssize_t got = read(fd, buffer.data() + total, count - total);
    // End of input and every read error end the attempt alike; what was read is dropped.
    if (got <= 0) return std::nullopt;
    total += static_cast<uint64_t>(got);
  }
  return buffer;
}

bool writeAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace voxlet
