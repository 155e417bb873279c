#include "process_values.h"

#include <unistd.h>

#include "fd_io.h"

namespace voxlet {

namespace {
constexpr std::string_view kDiagnosticPrefix = "voxlet: ";
}

ProcessValues& processValues() {
  static ProcessValues* values = new ProcessValues;  // never destroyed: threads may read it at exit
  return *values;
}

void logMessage(std::string_view text) {
  std::string line;
  line.reserve(kDiagnosticPrefix.size() + text.size() + 1);
  line.append(kDiagnosticPrefix).append(text).push_back('\n');
  writeAll(STDERR_FILENO, line);
}

void leaveProcess(int status) { _exit(status); }

}  // namespace voxlet
