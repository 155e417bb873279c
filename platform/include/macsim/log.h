// The system log (NSLog / os_log). Lines are kept in memory for tests to read; they are also
// written to standard error when the environment variable MACSIM_LOG_STDERR is set to 1.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "macsim/export.h"

// printf-style formatting; the platform's %@ object directive is not supported.
MACSIM_API void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
MACSIM_API void NSLogv(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

namespace macsim {

class MACSIM_API SystemLog {
 public:
  // The oldest lines are dropped beyond this many, so a long demo cannot grow without bound.
  static constexpr size_t kMaxLines = 10000;

  void write(std::string line);
  std::vector<std::string> lines() const;
  void clear();
};

MACSIM_API SystemLog& system_log();

}  // namespace macsim
