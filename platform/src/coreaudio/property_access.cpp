// Sized property reads into caller buffers, with the platform's statuses for a wrong size, an
// unknown object or an unknown property.
#include <cstring>
#include <string>

#include "audio_objects.h"
#include "macsim/faults.h"

namespace {

using macsim::AudioPropertyValue;

// The call's own fault point, then the one of the selector read.
macsim::FaultHit property_fault(const char* function, const AudioObjectPropertyAddress* address) {
  if (auto hit = macsim::fault_point(function)) return hit;
  if (address == nullptr) return {};
  return macsim::fault_point(std::string(function) + "('" + macsim::four_char_text(address->mSelector) + "')");
}

struct Lookup {
  OSStatus status = kAudioHardwareNoError;
  AudioPropertyValue value;
};

Lookup look_up(AudioObjectID objectID, const AudioObjectPropertyAddress& address) {
  auto& s = macsim::audio::store();
  std::lock_guard lock(s.mutex);
  if (objectID != kAudioObjectSystemObject && !s.objects.contains(objectID)) return {kAudioHardwareBadObjectError, {}};
  auto value = macsim::audio::read_property(s, objectID, address);
  if (!value) return {kAudioHardwareUnknownPropertyError, {}};
  return {kAudioHardwareNoError, std::move(*value)};
}

UInt32 size_of(const AudioPropertyValue& value) {
  struct {
    UInt32 operator()(UInt32) const { return sizeof(UInt32); }
    UInt32 operator()(int32_t) const { return sizeof(int32_t); }
    UInt32 operator()(double) const { return sizeof(double); }
    UInt32 operator()(const std::string&) const { return sizeof(CFStringRef); }
    UInt32 operator()(const std::vector<AudioObjectID>& ids) const {
      return static_cast<UInt32>(ids.size() * sizeof(AudioObjectID));
    }
    UInt32 operator()(const std::vector<uint8_t>& bytes) const { return static_cast<UInt32>(bytes.size()); }
  } visitor;
  return std::visit(visitor, value);
}

template <class T>
OSStatus write_scalar(T value, UInt32* ioDataSize, void* out) {
  if (*ioDataSize < sizeof(T)) return kAudioHardwareBadPropertySizeError;
  std::memcpy(out, &value, sizeof(T));
  *ioDataSize = sizeof(T);
  return kAudioHardwareNoError;
}

OSStatus write_value(const AudioPropertyValue& value, UInt32* ioDataSize, void* out) {
  if (auto* v = std::get_if<UInt32>(&value)) return write_scalar(*v, ioDataSize, out);
  if (auto* v = std::get_if<int32_t>(&value)) return write_scalar(*v, ioDataSize, out);
  if (auto* v = std::get_if<double>(&value)) return write_scalar(*v, ioDataSize, out);
  if (auto* v = std::get_if<std::string>(&value)) {
    if (*ioDataSize < sizeof(CFStringRef)) return kAudioHardwareBadPropertySizeError;
    return write_scalar(CFStringCreateWithCString(nullptr, v->c_str(), kCFStringEncodingUTF8), ioDataSize, out);
  }
  if (auto* ids = std::get_if<std::vector<AudioObjectID>>(&value)) {
    // As many whole entries as fit.
    const size_t fit = std::min<size_t>(ids->size(), *ioDataSize / sizeof(AudioObjectID));
    if (fit > 0) std::memcpy(out, ids->data(), fit * sizeof(AudioObjectID));
    *ioDataSize = static_cast<UInt32>(fit * sizeof(AudioObjectID));
    return kAudioHardwareNoError;
  }
  const auto& bytes = std::get<std::vector<uint8_t>>(value);
  if (*ioDataSize < bytes.size()) return kAudioHardwareBadPropertySizeError;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  *ioDataSize = static_cast<UInt32>(bytes.size());
  return kAudioHardwareNoError;
}

}  // namespace

extern "C" {

Boolean AudioObjectHasProperty(AudioObjectID objectID, const AudioObjectPropertyAddress* address) {
  if (property_fault("AudioObjectHasProperty", address)) return false;
  if (address == nullptr) return false;
  return look_up(objectID, *address).status == kAudioHardwareNoError;
}

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID objectID, const AudioObjectPropertyAddress* address, UInt32,
                                        const void*, UInt32* outDataSize) {
  if (auto status = macsim::audio::fault_status(property_fault("AudioObjectGetPropertyDataSize", address))) return *status;
  if (address == nullptr || outDataSize == nullptr) return kAudioHardwareIllegalOperationError;
  Lookup found = look_up(objectID, *address);
  if (found.status != kAudioHardwareNoError) return found.status;
  *outDataSize = size_of(found.value);
  return kAudioHardwareNoError;
}

OSStatus AudioObjectGetPropertyData(AudioObjectID objectID, const AudioObjectPropertyAddress* address, UInt32,
                                    const void*, UInt32* ioDataSize, void* outData) {
  if (auto status = macsim::audio::fault_status(property_fault("AudioObjectGetPropertyData", address))) return *status;
  if (address == nullptr || ioDataSize == nullptr || outData == nullptr) return kAudioHardwareIllegalOperationError;
  Lookup found = look_up(objectID, *address);
  if (found.status != kAudioHardwareNoError) return found.status;
  return write_value(found.value, ioDataSize, outData);
}

}  // extern "C"
