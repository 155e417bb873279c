#include "framepump_state.h"

#include <strings.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

// Plain atomics have trivial destructors, so they stay usable by capture threads during exit.
std::atomic<bool> global_shutdown_flag{false};
std::atomic<bool> env_torn_down{false};

bool debug_value_enables(const char* value) {
  if (!value || !*value) return false;
  if (value[0] == '1' || value[0] == 'Y' || value[0] == 'y') return true;
  return strcasecmp(value, "true") == 0 || strcasecmp(value, "yes") == 0 || strcasecmp(value, "on") == 0;
}

namespace {
bool debug_enabled() {
  // A function-local static is initialised once, thread-safely, by the first caller.
  static const bool enabled = debug_value_enables(std::getenv("COREGRAPHICS_DEBUG"));
  return enabled;
}
}  // namespace

void CG_DEBUG_FPRINTF(FILE* stream, const char* format, ...) {
  if (!debug_enabled()) return;
  va_list args;
  va_start(args, format);
  char stack[512];
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(stack, sizeof stack, format, copy);
  va_end(copy);
  if (needed < 0) {
    va_end(args);
    return;
  }
  // One write per line, so lines from the capture queues and the JavaScript thread do not mix.
  std::string line;
  if (static_cast<size_t>(needed) < sizeof stack) {
    line.assign(stack, static_cast<size_t>(needed));
  } else {
    line.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(line.data(), line.size(), format, args);
    line.resize(static_cast<size_t>(needed));
  }
  va_end(args);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}
