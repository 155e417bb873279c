#include "system_tap/device_choice.h"

#include <macsim/text_case.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace sonalith::system_tap {
namespace {

constexpr AudioObjectPropertyAddress global_address(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

std::optional<std::vector<AudioObjectID>> read_device_list() {
  const AudioObjectPropertyAddress address = global_address(kAudioHardwarePropertyDevices);
  UInt32 size = 0;
  if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size) != 0) return std::nullopt;
  if (size < sizeof(AudioObjectID)) return std::nullopt;
  std::unique_ptr<AudioObjectID[]> ids(new (std::nothrow) AudioObjectID[size / sizeof(AudioObjectID)]);
  if (!ids) return std::nullopt;
  if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, ids.get()) != 0) {
    return std::nullopt;
  }
  return std::vector<AudioObjectID>(ids.get(), ids.get() + size / sizeof(AudioObjectID));
}

std::optional<AudioObjectID> read_default_input() {
  const AudioObjectPropertyAddress address = global_address(kAudioHardwarePropertyDefaultInputDevice);
  AudioObjectID device = kAudioObjectUnknown;
  UInt32 size = sizeof device;
  if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, &device) != 0) {
    return std::nullopt;
  }
  return device;
}

}  // namespace

std::optional<uint32_t> input_channel_count(AudioObjectID device) {
  const AudioObjectPropertyAddress address{kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput,
                                           kAudioObjectPropertyElementMain};
  UInt32 size = 0;
  if (AudioObjectGetPropertyDataSize(device, &address, 0, nullptr, &size) != 0 || size == 0) return std::nullopt;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
  if (!bytes) return std::nullopt;
  if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, bytes.get()) != 0) return std::nullopt;
  constexpr size_t kFirstBuffer = offsetof(AudioBufferList, mBuffers);
  if (size < sizeof(UInt32)) return std::nullopt;
  UInt32 buffers = 0;
  std::memcpy(&buffers, bytes.get(), sizeof buffers);
  // The count is only believed as far as the bytes we got hold its entries.
  if (buffers > (size < kFirstBuffer ? 0 : (size - kFirstBuffer) / sizeof(AudioBuffer))) return std::nullopt;
  uint32_t channels = 0;
  for (UInt32 i = 0; i < buffers; ++i) {
    AudioBuffer buffer;
    std::memcpy(&buffer, bytes.get() + kFirstBuffer + i * sizeof(AudioBuffer), sizeof buffer);
    channels += buffer.mNumberChannels;
  }
  return channels;
}

bool name_matches_hint(const std::string& name, const std::string& hint) {
  if (name.empty() || hint.empty()) return false;
  return macsim::text::contains_ignoring_case(name, hint) || macsim::text::contains_ignoring_case(hint, name);
}

std::optional<std::string> read_string_property(AudioObjectID object, AudioObjectPropertySelector selector) {
  const AudioObjectPropertyAddress address = global_address(selector);
  CFStringRef text = nullptr;
  UInt32 size = sizeof text;
  if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &text) != 0 || text == nullptr) {
    return std::nullopt;
  }
  std::string utf8 = macsim::cf_string(text);
  CFRelease(text);
  return utf8;
}

std::optional<ChosenInput> choose_input_device(const char* name_hint) {
  const auto devices = read_device_list();
  if (!devices) return std::nullopt;
  const bool has_hint = name_hint != nullptr && name_hint[0] != '\0';
  for (AudioObjectID device : *devices) {
    const auto channels = input_channel_count(device);
    if (!channels || *channels == 0) continue;
    if (has_hint) {
      const auto name = read_string_property(device, kAudioObjectPropertyName);
      if (!name || !name_matches_hint(*name, name_hint)) continue;
    } else {
      const auto default_input = read_default_input();
      if (!default_input || *default_input != device) continue;
    }
    return ChosenInput{device, *channels};
  }
  return std::nullopt;
}

}  // namespace sonalith::system_tap
