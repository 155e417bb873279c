// The audio objects of the simulated system, shared by the CoreAudio facade's sources only.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "macsim/coreaudio.h"
#include "macsim/faults.h"

namespace macsim::audio {

struct StoredProperty {
  AudioObjectPropertyAddress address;
  AudioPropertyValue value;
};

struct AudioObject {
  AudioObjectID id = 0;
  AudioClassID classID = 0;
  std::vector<StoredProperty> properties;
  std::optional<AudioTapRecord> tap;
  std::optional<AudioAggregateRecord> aggregate;
};

struct ObjectStore {
  mutable std::mutex mutex;
  std::map<AudioObjectID, AudioObject> objects;  // by id, which is creation order
  // Ids are never reused, also across resets: code that kept an old id must not reach a new object.
  AudioObjectID nextId = 100;
  AudioObjectID defaultInput = kAudioObjectUnknown;
};

ObjectStore& store();

// The status a call returns for a fault set on it (a null fault: unspecified); none when it goes on.
std::optional<OSStatus> fault_status(const FaultHit& fault);
std::optional<OSStatus> fault_status(const char* function);

bool is_device_class(AudioClassID classID);

// The value of a property as the platform answers it, read under the store's lock. The system
// object's lists and default device are computed from the objects.
std::optional<AudioPropertyValue> read_property(const ObjectStore& s, AudioObjectID object,
                                                const AudioObjectPropertyAddress& address);

// Adds an object under the store's lock and returns its id; the caller posts notifications after
// unlocking (notify_object_added).
AudioObjectID insert_object(ObjectStore& s, AudioClassID classID, std::vector<StoredProperty> properties);
// The system-object lists that change when an object of this class comes or goes.
void notify_membership_changed(AudioClassID classID);

// Posts a change of (object, address) to the matching listeners, on the notification thread.
// Never call with the store's lock held.
void notify(AudioObjectID object, const AudioObjectPropertyAddress& address);
// Drops the listeners of an object that is gone.
void forget_listeners(AudioObjectID object);
size_t listener_count();

// The input stream configuration of buffers with these channel counts.
std::vector<uint8_t> buffer_list_bytes(const std::vector<UInt32>& channels, std::optional<UInt32> declaredCount);

}  // namespace macsim::audio
