#include "os_version.h"

#include <sys/utsname.h>

#include <fstream>

namespace voxlet {
namespace {

std::string prettyName() {
  std::ifstream release("/etc/os-release");
  for (std::string entry; std::getline(release, entry);) {
    constexpr std::string_view kKey = "PRETTY_NAME=";
    if (!entry.starts_with(kKey)) continue;
    std::string value = entry.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

}  // namespace

// Shaped like the platform's own text: "Version <release> (<build>)".
std::string operatingSystemVersionString() {
  utsname names{};
  std::string release = uname(&names) == 0 ? names.release : "unknown";
  std::string build = prettyName();
  return "Version " + release + (build.empty() ? "" : " (" + build + ")");
}

}  // namespace voxlet
