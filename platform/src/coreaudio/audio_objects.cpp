// The simulated audio system's objects and the world controls over them.
#include "audio_objects.h"

#include <algorithm>
#include <cstring>

#include "macsim/world.h"

namespace macsim {
namespace audio {
namespace {

constexpr AudioObjectPropertyAddress global(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

bool same_address(const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b) {
  return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

std::vector<AudioObjectID> ids_of_class(const ObjectStore& s, bool (*wanted)(AudioClassID)) {
  std::vector<AudioObjectID> ids;
  for (const auto& [id, object] : s.objects)
    if (wanted(object.classID)) ids.push_back(id);
  return ids;
}

std::optional<AudioPropertyValue> system_property(const ObjectStore& s, const AudioObjectPropertyAddress& address) {
  if (address.mElement != kAudioObjectPropertyElementMain) return std::nullopt;
  switch (address.mSelector) {
    case kAudioObjectPropertyClass:
      return UInt32{kAudioSystemObjectClassID};
    case kAudioHardwarePropertyDevices:
      return ids_of_class(s, is_device_class);
    case kAudioHardwarePropertyDefaultInputDevice:
      return UInt32{s.defaultInput};
    case kAudioHardwarePropertyProcessObjectList:
      return ids_of_class(s, [](AudioClassID c) { return c == kAudioProcessClassID; });
    case kAudioHardwarePropertyTapList:
      return ids_of_class(s, [](AudioClassID c) { return c == kAudioTapClassID; });
    default:
      return std::nullopt;
  }
}

const bool g_reset_registered = world().addResetHook("audio system", [] {
  std::vector<AudioObjectID> gone;
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    for (const auto& [id, object] : s.objects) gone.push_back(id);
    s.objects.clear();
    s.defaultInput = kAudioObjectUnknown;
  }
  // Listeners on the system object belong to code still running in the process and stay.
  for (AudioObjectID id : gone) forget_listeners(id);
});

}  // namespace

ObjectStore& store() {
  static auto* s = new ObjectStore;  // leaked: notification threads may read it during exit
  return *s;
}

bool is_device_class(AudioClassID classID) {
  return classID == kAudioDeviceClassID || classID == kAudioAggregateDeviceClassID;
}

std::optional<OSStatus> fault_status(const FaultHit& fault) {
  if (fault.is_status()) return fault.status();
  if (fault.is_null()) return kAudioHardwareUnspecifiedError;
  return std::nullopt;
}

std::optional<OSStatus> fault_status(const char* function) { return fault_status(fault_point(function)); }

std::optional<AudioPropertyValue> read_property(const ObjectStore& s, AudioObjectID object,
                                                const AudioObjectPropertyAddress& address) {
  if (object == kAudioObjectSystemObject) return system_property(s, address);
  auto it = s.objects.find(object);
  if (it == s.objects.end()) return std::nullopt;
  if (address.mSelector == kAudioObjectPropertyClass) return UInt32{it->second.classID};
  const StoredProperty* fallback = nullptr;
  for (const auto& p : it->second.properties) {
    if (p.address.mSelector != address.mSelector || p.address.mElement != address.mElement) continue;
    if (p.address.mScope == address.mScope) return p.value;
    // A property of the global scope answers in every scope.
    if (p.address.mScope == kAudioObjectPropertyScopeGlobal) fallback = &p;
  }
  if (fallback) return fallback->value;
  return std::nullopt;
}

AudioObjectID insert_object(ObjectStore& s, AudioClassID classID, std::vector<StoredProperty> properties) {
  const AudioObjectID id = s.nextId++;
  s.objects.emplace(id, AudioObject{id, classID, std::move(properties), std::nullopt, std::nullopt});
  return id;
}

void notify_membership_changed(AudioClassID classID) {
  if (is_device_class(classID)) notify(kAudioObjectSystemObject, global(kAudioHardwarePropertyDevices));
  if (classID == kAudioProcessClassID) notify(kAudioObjectSystemObject, global(kAudioHardwarePropertyProcessObjectList));
  if (classID == kAudioTapClassID) notify(kAudioObjectSystemObject, global(kAudioHardwarePropertyTapList));
}

std::vector<uint8_t> buffer_list_bytes(const std::vector<UInt32>& channels, std::optional<UInt32> declaredCount) {
  const size_t count = channels.size();
  std::vector<uint8_t> bytes(offsetof(AudioBufferList, mBuffers) + count * sizeof(AudioBuffer), 0);
  const UInt32 stated = declaredCount.value_or(static_cast<UInt32>(count));
  std::memcpy(bytes.data(), &stated, sizeof stated);
  for (size_t i = 0; i < count; ++i) {
    AudioBuffer buffer{channels[i], 0, nullptr};
    std::memcpy(bytes.data() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer), &buffer, sizeof buffer);
  }
  return bytes;
}

}  // namespace audio

using audio::store;
using audio::StoredProperty;

AudioSystem& audio_system() {
  static auto* system = new AudioSystem;
  return *system;
}

AudioObjectID AudioSystem::addDevice(const AudioDeviceSpec& details) {
  std::vector<std::pair<AudioObjectPropertyAddress, AudioPropertyValue>> properties;
  if (details.name) properties.push_back({{kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0}, *details.name});
  if (details.uid) properties.push_back({{kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, 0}, *details.uid});
  properties.push_back({{kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput, 0},
                        audio::buffer_list_bytes(details.inputChannels, details.declaredInputBufferCount)});
  properties.push_back({{kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeOutput, 0},
                        audio::buffer_list_bytes(details.outputChannels, std::nullopt)});
  return addObject(kAudioDeviceClassID, properties);
}

bool AudioSystem::removeDevice(AudioObjectID device) {
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    auto it = s.objects.find(device);
    if (it == s.objects.end() || it->second.classID != kAudioDeviceClassID) return false;
  }
  return removeObject(device);
}

bool AudioSystem::setDefaultInputDevice(AudioObjectID device) {
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (device != kAudioObjectUnknown) {
      auto it = s.objects.find(device);
      if (it == s.objects.end() || !audio::is_device_class(it->second.classID)) return false;
    }
    if (s.defaultInput == device) return true;
    s.defaultInput = device;
  }
  audio::notify(kAudioObjectSystemObject, {kAudioHardwarePropertyDefaultInputDevice, kAudioObjectPropertyScopeGlobal, 0});
  return true;
}

AudioObjectID AudioSystem::defaultInputDevice() const {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  return s.defaultInput;
}

AudioObjectID AudioSystem::addObject(AudioClassID classID,
                                     const std::vector<std::pair<AudioObjectPropertyAddress, AudioPropertyValue>>& properties) {
  std::vector<StoredProperty> stored;
  for (const auto& [address, value] : properties) stored.push_back({address, value});
  AudioObjectID id;
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    id = audio::insert_object(s, classID, std::move(stored));
  }
  audio::notify_membership_changed(classID);
  return id;
}

bool AudioSystem::removeObject(AudioObjectID object) {
  AudioClassID classID;
  bool defaultInputGone = false;
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    auto it = s.objects.find(object);
    if (it == s.objects.end()) return false;
    classID = it->second.classID;
    s.objects.erase(it);
    if (s.defaultInput == object) {
      s.defaultInput = kAudioObjectUnknown;
      defaultInputGone = true;
    }
  }
  audio::forget_listeners(object);
  audio::notify_membership_changed(classID);
  if (defaultInputGone)
    audio::notify(kAudioObjectSystemObject, {kAudioHardwarePropertyDefaultInputDevice, kAudioObjectPropertyScopeGlobal, 0});
  return true;
}

bool AudioSystem::setProperty(AudioObjectID object, const AudioObjectPropertyAddress& address, AudioPropertyValue value) {
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    auto it = s.objects.find(object);
    if (it == s.objects.end()) return false;
    auto& properties = it->second.properties;
    auto existing = std::find_if(properties.begin(), properties.end(),
                                 [&](const StoredProperty& p) { return audio::same_address(p.address, address); });
    if (existing == properties.end()) {
      properties.push_back({address, std::move(value)});
    } else if (existing->value == value) {
      return true;
    } else {
      existing->value = std::move(value);
    }
  }
  audio::notify(object, address);
  return true;
}

std::optional<AudioPropertyValue> AudioSystem::property(AudioObjectID object, const AudioObjectPropertyAddress& address) const {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  return audio::read_property(s, object, address);
}

std::optional<AudioClassID> AudioSystem::classOf(AudioObjectID object) const {
  if (object == kAudioObjectSystemObject) return kAudioSystemObjectClassID;
  auto& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.objects.find(object);
  if (it == s.objects.end()) return std::nullopt;
  return it->second.classID;
}

std::vector<AudioObjectID> AudioSystem::devices() const {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  return audio::ids_of_class(s, audio::is_device_class);
}

std::vector<AudioTapRecord> AudioSystem::taps() const {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  std::vector<AudioTapRecord> out;
  for (const auto& [id, object] : s.objects)
    if (object.tap) out.push_back(*object.tap);
  return out;
}

std::vector<AudioAggregateRecord> AudioSystem::aggregates() const {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  std::vector<AudioAggregateRecord> out;
  for (const auto& [id, object] : s.objects)
    if (object.aggregate) out.push_back(*object.aggregate);
  return out;
}

AudioObjectCounts AudioSystem::counts() const {
  AudioObjectCounts counts;
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    for (const auto& [id, object] : s.objects) {
      ++counts.objects;
      counts.devices += audio::is_device_class(object.classID);
      counts.aggregates += object.classID == kAudioAggregateDeviceClassID;
      counts.taps += object.classID == kAudioTapClassID;
    }
  }
  counts.listeners = audio::listener_count();
  counts.tapDescriptions = CATapDescription::liveCount();
  return counts;
}

std::string four_char_text(UInt32 code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return text;
}

}  // namespace macsim
