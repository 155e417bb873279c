// NSFileManager over the simulated Mac's file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "root_paths.h"
#include "macsim/faults.h"

NSFileManager* NSFileManager::defaultManager() {
  static auto* manager = new NSFileManager;
  return manager;
}

bool NSFileManager::fileExistsAtPath(std::string_view macPath) const {
  if (macsim::fault_point("NSFileManager.fileExistsAtPath").is_null()) return false;
  const int fd = macsim::open_in_root(macPath, O_PATH);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(std::string_view macPath) const {
  if (macsim::fault_point("NSFileManager.contentsOfDirectoryAtPath").is_null()) return std::nullopt;
  const int fd = macsim::open_in_root(macPath, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (names.size() == kMaxDirectoryEntries) break;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}
