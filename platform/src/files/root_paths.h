// Shared by the platform's file readers: a path of the simulated Mac opened inside the root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "macsim/foundation_files.h"

namespace macsim {

// openat2 with RESOLVE_IN_ROOT below the world's root; -1 with errno on failure (EINVAL for a
// relative path or one holding a NUL byte).
int open_in_root(std::string_view macPath, int flags);

}  // namespace macsim
