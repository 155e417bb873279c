// What every part of the program shares: the process-wide values, the diagnostic-line writer and
// the exit statuses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "macsim/speech.h"

namespace voxlet {

struct ProcessValues {
  macsim::Locale locale{"en-US"};
  bool loggedFormat = false;  // read and written only by the request in flight
  std::vector<std::string> args;
};

// Written by the main routine before any other thread exists.
ProcessValues& processValues();

enum ExitStatus : int {
  kExitNormal = 0,          // probe written, input ended at a frame boundary, parent gone
  kExitUnavailable = 2,     // --serve without a speech transcriber
  kExitMalformedFrame = 3,  // a request frame was cut short or too large
  kExitUsage = 64,          // no mode, or an unknown one
  kExitInternalFailure = 70,  // the program itself could not go on (no thread, no memory at start)
};

// "voxlet: " + text + line feed, as one write to standard error.
void logMessage(std::string_view text);

// Ends the process at once. Other threads (the recogniser, a results collector, the model
// installation) may still be running, so no destructor and no atexit handler may run under them.
[[noreturn]] void leaveProcess(int status);

// Writes "internal failure: " and the description of the exception being handled, then leaves
// with kExitInternalFailure. Call only from inside a catch block.
[[noreturn]] void leaveWithInternalFailure() noexcept;

}  // namespace voxlet
