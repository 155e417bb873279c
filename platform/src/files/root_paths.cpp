// Paths of the simulated Mac opened inside the world's file-system root with openat2's
// RESOLVE_IN_ROOT, so that ".." and symbolic links are resolved as if the root were "/".
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "root_paths.h"
#include "macsim/world.h"

namespace macsim {
namespace {

int openat2_call(int dirfd, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, dirfd, path, &how, sizeof how));
}

// The path below the root, without leading slashes; "~" expands to the simulated home folder.
std::optional<std::string> relative_to_root(std::string_view macPath) {
  if (macPath.find('\0') != std::string_view::npos) return std::nullopt;
  std::string absolute(macPath);
  if (macPath == "~" || macPath.starts_with("~/")) absolute = world().homeDirectory() + std::string(macPath.substr(1));
  if (!absolute.starts_with('/')) return std::nullopt;
  size_t first = absolute.find_first_not_of('/');
  return first == std::string::npos ? std::string(".") : absolute.substr(first);
}

}  // namespace

int open_in_root(std::string_view macPath, int flags) {
  const auto relative = relative_to_root(macPath);
  if (!relative) {
    errno = EINVAL;
    return -1;
  }
  const std::filesystem::path root = world().root();
  const int rootFd = ::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return -1;
  const int fd = openat2_call(rootFd, relative->c_str(), flags | O_CLOEXEC);
  const int saved = errno;
  ::close(rootFd);
  errno = saved;
  return fd;
}

int open_regular_file(std::string_view macPath) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = open_in_root(macPath, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<std::vector<uint8_t>> read_regular_file(std::string_view macPath, size_t maxBytes) {
  const int fd = open_regular_file(macPath);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::vector<uint8_t>> result;
  if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= maxBytes) {
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t filled = 0;
    bool ok = true;
    for (;;) {
      if (filled == bytes.size()) {
        // The file may have grown since fstat: read on, within the limit.
        if (bytes.size() >= maxBytes) {
          uint8_t probe;
          const ssize_t extra = ::read(fd, &probe, 1);
          ok = extra == 0;
          break;
        }
        bytes.resize(std::min(maxBytes, bytes.size() + 65536));
      }
      const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    if (ok) {
      bytes.resize(filled);
      result = std::move(bytes);
    }
  }
  ::close(fd);
  return result;
}

}  // namespace macsim
