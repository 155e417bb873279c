// Foundation's process information: the operating-system version, for the run-time checks that
// guard features of newer systems.
#pragma once

#include "macsim/export.h"

struct NSOperatingSystemVersion {
  long majorVersion;
  long minorVersion;
  long patchVersion;
};

class MACSIM_API NSProcessInfo {
 public:
  static NSProcessInfo& processInfo();
  NSOperatingSystemVersion operatingSystemVersion() const;
  bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version) const;
};

namespace macsim {

// The simulated system's version; 26.0.0 until a test changes it (World::reset restores it).
MACSIM_API void set_operating_system_version(NSOperatingSystemVersion version);

}  // namespace macsim
