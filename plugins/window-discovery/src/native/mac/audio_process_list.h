// CoreAudio reads shared by the scan and the watch.
#pragma once

#include <optional>
#include <vector>

#include "macsim/coreaudio.h"

namespace panescout {

// The system's process objects; nullopt when the list cannot be read.
std::optional<std::vector<AudioObjectID>> ReadProcessObjectList();
// The default input device (possibly kAudioObjectUnknown); nullopt when it cannot be read.
std::optional<AudioObjectID> ReadDefaultInputDevice();

}  // namespace panescout
