#include "macsim/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace macsim {

void fatal(const char* format, ...) {
  std::fputs("macsim: fatal: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace macsim
