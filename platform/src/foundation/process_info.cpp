#include "macsim/process_info.h"

#include <atomic>
#include <tuple>

#include "macsim/world.h"

namespace {

constexpr NSOperatingSystemVersion kDefaultVersion = {26, 0, 0};
std::atomic<long> g_major{kDefaultVersion.majorVersion};
std::atomic<long> g_minor{kDefaultVersion.minorVersion};
std::atomic<long> g_patch{kDefaultVersion.patchVersion};

const bool g_reset_registered =
    macsim::world().addResetHook("operating system version", [] { macsim::set_operating_system_version(kDefaultVersion); });

}  // namespace

NSProcessInfo& NSProcessInfo::processInfo() {
  static NSProcessInfo info;
  return info;
}

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() const { return {g_major, g_minor, g_patch}; }

bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version) const {
  const auto current = operatingSystemVersion();
  return std::tie(current.majorVersion, current.minorVersion, current.patchVersion) >=
         std::tie(version.majorVersion, version.minorVersion, version.patchVersion);
}

namespace macsim {

void set_operating_system_version(NSOperatingSystemVersion version) {
  g_major = version.majorVersion;
  g_minor = version.minorVersion;
  g_patch = version.patchVersion;
}

}  // namespace macsim
