// Serve mode: request frames in on standard input, one reply line each on standard output.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech_asset.h"
#include "transcription.h"

namespace voxlet {

// Turns one request's samples into its transcript; throws on failure.
using Transcriber = std::function<std::string(const std::vector<float>&)>;

// Answers requests read from `inputFd` until the input ends (kExitNormal) or a frame is
// malformed (kExitMalformedFrame); answers that status. A request that fails in any way, a
// payload too large to hold included, is answered with an `error` reply and the loop goes on.
int runRequestLoop(int inputFd, Asset& asset, const Transcriber& transcriber = transcribe);

// Watchdog, model start-up, request loop; leaves the process with the loop's status.
[[noreturn]] void serve();

}  // namespace voxlet
