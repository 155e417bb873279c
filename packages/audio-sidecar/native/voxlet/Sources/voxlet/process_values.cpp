#include "process_values.h"

#include <unistd.h>

#include <string>

#include "failure_description.h"
#include "fd_io.h"

namespace voxlet {
namespace {
constexpr std::string_view kDiagnosticPrefix = "voxlet: ";
constexpr const char* kUndescribedInternalFailure = "undescribed";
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

void leaveWithInternalFailure() noexcept {
  try {
    logMessage("internal failure: " + describeCurrentFailure(kUndescribedInternalFailure));
  } catch (...) {
    // Not even the line could be built: the status says it.
  }
  leaveProcess(kExitInternalFailure);
}

}  // namespace voxlet
