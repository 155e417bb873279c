// Foundation's file manager and file reads over the simulated Mac's file system. Every path is a
// path of the simulated Mac ("/System/...", "~/Library/..."), resolved inside the world's
// file-system root: "..", absolute symbolic links and links that climb out all stay inside it, so
// a path taken from an untrusted file can never reach the real machine's files.
//
// Reads accept regular files only: opening never blocks on a FIFO, and devices (/dev/zero) and
// folders are refused before a byte is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macsim/export.h"

namespace macsim {

// A read-only descriptor of the regular file at `macPath` (the caller closes it), or -1 with errno
// set: ENOENT and the like from the file system, EINVAL for a relative path or one holding a NUL
// byte, EFTYPE-like EINVAL for what is not a regular file. Opened O_CLOEXEC; blocking reads.
MACSIM_API int open_regular_file(std::string_view macPath);

// The whole regular file, or nothing when it cannot be opened or is longer than `maxBytes` (checked
// before reading, and again while reading, since the file may grow).
MACSIM_API std::optional<std::vector<uint8_t>> read_regular_file(std::string_view macPath, size_t maxBytes);

}  // namespace macsim

class MACSIM_API NSFileManager {
 public:
  static NSFileManager* defaultManager();

  // True for anything that exists at the path after following links (files, folders, FIFOs).
  // Fault point "NSFileManager.fileExistsAtPath" (null: false).
  bool fileExistsAtPath(std::string_view macPath) const;

  // The names in a folder, in the order the file system lists them (not sorted), without "." and
  // "..", at most kMaxDirectoryEntries of them; nothing when the folder cannot be read. Fault point
  // "NSFileManager.contentsOfDirectoryAtPath" (null: nothing).
  std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(std::string_view macPath) const;

  static constexpr size_t kMaxDirectoryEntries = 65536;

 private:
  NSFileManager() = default;
};
