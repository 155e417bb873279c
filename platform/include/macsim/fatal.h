// Misuse that the platform turns into a crash (releasing NULL, a dispatch_sync deadlock, an index out
// of range) aborts here with a message, so a test fails loudly instead of hanging or corrupting.
#pragma once

#include "macsim/export.h"

namespace macsim {

[[noreturn]] MACSIM_API void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace macsim
