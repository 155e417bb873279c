// Serve mode: request frames in on standard input, one reply line each on standard output.
#pragma once

#include <memory>

#include "speech_asset.h"

namespace voxlet {

// Answers requests read from `inputFd` until the input ends (kExitNormal) or a frame is
// malformed (kExitMalformedFrame); answers that status.
int runRequestLoop(int inputFd, Asset& asset);

// Watchdog, model start-up, request loop; leaves the process with the loop's status.
[[noreturn]] void serve();

}  // namespace voxlet
