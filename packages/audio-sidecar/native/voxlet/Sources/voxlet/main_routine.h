// The main routine: process-wide values, then the mode named by the first argument.
#pragma once

#include <string>
#include <vector>

namespace voxlet {

// Usage, probe and unavailability end here with their status; --serve never returns.
int runMainRoutine(std::vector<std::string> args);

}  // namespace voxlet
