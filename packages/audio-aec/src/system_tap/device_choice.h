#pragma once
// Choosing the microphone of the combined tap among the system's input devices.
#include <macsim/coreaudio.h>

#include <cstdint>
#include <optional>
#include <string>

namespace sonalith::system_tap {

struct ChosenInput {
  AudioObjectID device = kAudioObjectUnknown;
  uint32_t channels = 0;
};

// Input channels of a device: the sum over its input buffers; nullopt when the configuration cannot
// be read or is malformed (a buffer count beyond the bytes returned).
std::optional<uint32_t> input_channel_count(AudioObjectID device);

// Whether a device name and a hint contain one another, case ignored. An empty name matches nothing.
bool name_matches_hint(const std::string& name, const std::string& hint);

// The first input-capable device that matches the hint (or, without one, is the default input).
// nullopt when the device list is unreadable or nothing matches.
std::optional<ChosenInput> choose_input_device(const char* name_hint);

// A string property of an object (the UID, the name), or nullopt when it cannot be read.
std::optional<std::string> read_string_property(AudioObjectID object, AudioObjectPropertySelector selector);

}  // namespace sonalith::system_tap
