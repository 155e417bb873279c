// Aggregate devices: made from a description dictionary (CoreAudio's aggregate-device keys), shown
// in the device list, destroyed by id. The record keeps the keys in the order they came, so that
// tests can inspect exactly what the caller described.
#include <cstring>
#include <string>

#include "audio_objects.h"

namespace {

using macsim::AudioAggregateRecord;
using macsim::AudioSubEntry;
using macsim::audio::store;

std::optional<std::string> string_of(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
  return macsim::cf_string(static_cast<CFStringRef>(value));
}

// Booleans may come as CFBoolean or as a CFNumber.
std::optional<bool> bool_of(CFTypeRef value) {
  if (value == nullptr) return std::nullopt;
  if (CFGetTypeID(value) == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  if (CFGetTypeID(value) == CFNumberGetTypeID()) {
    long long number = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number);
    return number != 0;
  }
  return std::nullopt;
}

// A list of {uid, drift} dictionaries; false when the value is not one.
bool sub_entries(CFTypeRef value, const char* uidKey, const char* driftKey, std::vector<AudioSubEntry>& out) {
  if (value == nullptr || CFGetTypeID(value) != CFArrayGetTypeID()) return false;
  auto array = static_cast<CFArrayRef>(value);
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(array, i);
    if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) return false;
    auto entry = static_cast<CFDictionaryRef>(item);
    auto uid = string_of(CFDictionaryGetValue(entry, macsim::cf_constant_string(uidKey)));
    if (!uid) return false;
    out.push_back({*uid, bool_of(CFDictionaryGetValue(entry, macsim::cf_constant_string(driftKey)))});
  }
  return true;
}

// Reads the description; false when it is not one the platform would accept.
bool read_description(CFDictionaryRef description, AudioAggregateRecord& record) {
  const CFIndex count = CFDictionaryGetCount(description);
  std::vector<CFTypeRef> keys(count), values(count);
  CFDictionaryGetKeysAndValues(description, keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i) {
    auto key = string_of(keys[i]);
    if (!key) return false;
    record.keys.push_back(*key);
    CFTypeRef value = values[i];
    if (*key == kAudioAggregateDeviceNameKey) {
      record.name = string_of(value);
    } else if (*key == kAudioAggregateDeviceUIDKey) {
      record.uid = string_of(value).value_or("");
    } else if (*key == kAudioAggregateDeviceIsPrivateKey) {
      record.isPrivate = bool_of(value);
    } else if (*key == kAudioAggregateDeviceIsStackedKey) {
      record.stacked = bool_of(value);
    } else if (*key == kAudioAggregateDeviceTapAutoStartKey) {
      record.tapAutoStart = bool_of(value);
    } else if (*key == kAudioAggregateDeviceMasterSubDeviceKey) {
      record.master = string_of(value);
    } else if (*key == kAudioAggregateDeviceSubDeviceListKey) {
      if (!sub_entries(value, kAudioSubDeviceUIDKey, kAudioSubDeviceDriftCompensationKey, record.subdevices)) return false;
    } else if (*key == kAudioAggregateDeviceTapListKey) {
      if (!sub_entries(value, kAudioSubTapUIDKey, kAudioSubTapDriftCompensationKey, record.taps)) return false;
    }
  }
  return !record.uid.empty();
}

const macsim::audio::AudioObject* device_with_uid(const macsim::audio::ObjectStore& s, const std::string& uid) {
  for (const auto& [id, object] : s.objects) {
    if (!macsim::audio::is_device_class(object.classID)) continue;
    auto value = macsim::audio::read_property(s, id, {kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, 0});
    if (value && std::get_if<std::string>(&*value) && std::get<std::string>(*value) == uid) return &object;
  }
  return nullptr;
}

// Input channels of the aggregate: each sub-device's input buffers, then each tap's.
std::vector<UInt32> input_channels(const macsim::audio::ObjectStore& s, const AudioAggregateRecord& record) {
  std::vector<UInt32> channels;
  for (const auto& sub : record.subdevices) {
    const auto* device = device_with_uid(s, sub.uid);
    if (!device) continue;
    auto value = macsim::audio::read_property(s, device->id, {kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput, 0});
    if (!value) continue;
    const auto* raw = std::get_if<std::vector<uint8_t>>(&*value);
    if (raw == nullptr || raw->size() < offsetof(AudioBufferList, mBuffers)) continue;
    const auto& bytes = *raw;
    const size_t buffers = (bytes.size() - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer);
    for (size_t i = 0; i < buffers; ++i) {
      AudioBuffer buffer;
      std::memcpy(&buffer, bytes.data() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer), sizeof buffer);
      channels.push_back(buffer.mNumberChannels);
    }
  }
  for (const auto& sub : record.taps) {
    for (const auto& [id, object] : s.objects)
      if (object.tap && object.tap->uuid == sub.uid) channels.push_back(object.tap->mono ? 1 : 2);
  }
  return channels;
}

}  // namespace

extern "C" {

OSStatus AudioHardwareCreateAggregateDevice(CFDictionaryRef description, AudioObjectID* outDeviceID) {
  if (auto status = macsim::audio::fault_status("AudioHardwareCreateAggregateDevice")) return *status;
  if (description == nullptr || outDeviceID == nullptr) return kAudioHardwareIllegalOperationError;
  AudioAggregateRecord record;
  if (!read_description(description, record)) return kAudioHardwareIllegalOperationError;
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (device_with_uid(s, record.uid)) return kAudioHardwareIllegalOperationError;
    std::vector<macsim::audio::StoredProperty> properties;
    if (record.name) properties.push_back({{kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0}, *record.name});
    properties.push_back({{kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, 0}, record.uid});
    properties.push_back({{kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput, 0},
                          macsim::audio::buffer_list_bytes(input_channels(s, record), std::nullopt)});
    record.id = macsim::audio::insert_object(s, kAudioAggregateDeviceClassID, std::move(properties));
    s.objects[record.id].aggregate = record;
    *outDeviceID = record.id;
  }
  macsim::audio::notify_membership_changed(kAudioAggregateDeviceClassID);
  return kAudioHardwareNoError;
}

OSStatus AudioHardwareDestroyAggregateDevice(AudioObjectID deviceID) {
  if (auto status = macsim::audio::fault_status("AudioHardwareDestroyAggregateDevice")) return *status;
  if (macsim::audio_system().classOf(deviceID) != kAudioAggregateDeviceClassID) return kAudioHardwareBadObjectError;
  macsim::audio_system().removeObject(deviceID);
  return kAudioHardwareNoError;
}

}  // extern "C"
