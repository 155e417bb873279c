// Process taps: made from a tap description, destroyed by id.
#include "audio_objects.h"

using macsim::audio::store;

extern "C" {

OSStatus AudioHardwareCreateProcessTap(CATapDescription* description, AudioObjectID* outTapID) {
  if (auto status = macsim::audio::fault_status("AudioHardwareCreateProcessTap")) return *status;
  if (description == nullptr || outTapID == nullptr) return kAudioHardwareIllegalOperationError;

  macsim::AudioTapRecord tap;
  tap.name = description->name();
  if (description->UUID()) {
    macsim::CFRef<CFStringRef> text = macsim::CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, description->UUID()));
    tap.uuid = macsim::cf_string(text.get());
  }
  tap.isPrivate = description->isPrivate();
  tap.muteBehavior = description->muteBehavior();
  tap.mixdown = description->isMixdown();
  tap.mono = description->isMono();
  tap.exclusive = description->isExclusive();
  tap.processes = description->processes();
  {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    // The UUID is how aggregate devices name their taps: two taps may not share one.
    if (!tap.uuid.empty()) {
      for (const auto& [id, object] : s.objects)
        if (object.tap && object.tap->uuid == tap.uuid) return kAudioHardwareIllegalOperationError;
    }
    std::vector<macsim::audio::StoredProperty> properties;
    properties.push_back({{kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0}, tap.name});
    properties.push_back({{kAudioTapPropertyUID, kAudioObjectPropertyScopeGlobal, 0}, tap.uuid});
    tap.id = macsim::audio::insert_object(s, kAudioTapClassID, std::move(properties));
    s.objects[tap.id].tap = tap;
    *outTapID = tap.id;
  }
  macsim::audio::notify_membership_changed(kAudioTapClassID);
  return kAudioHardwareNoError;
}

OSStatus AudioHardwareDestroyProcessTap(AudioObjectID tapID) {
  if (auto status = macsim::audio::fault_status("AudioHardwareDestroyProcessTap")) return *status;
  if (macsim::audio_system().classOf(tapID) != kAudioTapClassID) return kAudioHardwareBadObjectError;
  macsim::audio_system().removeObject(tapID);
  return kAudioHardwareNoError;
}

}  // extern "C"
