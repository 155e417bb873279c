// Property listeners. Changes are delivered on the HAL's notification thread (block listeners on
// their own queue when they gave one), never under a lock of the audio system, and a removal waits
// for a call of that listener in progress elsewhere, so the caller may free its client data after.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "audio_objects.h"

namespace macsim::audio {
namespace {

struct Listener {
  AudioObjectID object = 0;
  AudioObjectPropertyAddress address{};
  AudioObjectPropertyListenerProc proc = nullptr;
  void* clientData = nullptr;
  AudioObjectPropertyListenerBlock block;
  dispatch_queue_t queue = nullptr;
  std::recursive_mutex running;  // held while the listener runs
  std::atomic<bool> removed{false};

  bool matches(AudioObjectID changed, const AudioObjectPropertyAddress& a) const {
    return object == changed &&
           (address.mSelector == kAudioObjectPropertySelectorWildcard || address.mSelector == a.mSelector) &&
           (address.mScope == kAudioObjectPropertyScopeWildcard || address.mScope == a.mScope) &&
           (address.mElement == kAudioObjectPropertyElementWildcard || address.mElement == a.mElement);
  }
  bool same_registration(AudioObjectID o, const AudioObjectPropertyAddress& a) const {
    return object == o && address.mSelector == a.mSelector && address.mScope == a.mScope &&
           address.mElement == a.mElement;
  }
};

struct Listeners {
  std::mutex mutex;
  std::vector<std::shared_ptr<Listener>> all;
};

Listeners& listeners() {
  static auto* l = new Listeners;  // leaked: deliveries may be in flight at exit
  return *l;
}

dispatch_queue_t notification_queue() {
  static dispatch_queue_t queue = dispatch_queue_create("com.apple.audio.hal.notifications", DISPATCH_QUEUE_SERIAL);
  return queue;
}

void deliver(const std::shared_ptr<Listener>& listener, AudioObjectID object, AudioObjectPropertyAddress address) {
  std::lock_guard running(listener->running);
  if (listener->removed) return;
  if (listener->proc) {
    listener->proc(object, 1, &address, listener->clientData);
  } else if (listener->block) {
    (*listener->block)(1, &address);
  }
}

OSStatus add(std::shared_ptr<Listener> listener) {
  // Checked and added under the store's lock: an object removed meanwhile drops its listeners
  // after it is gone from the store, so none is left behind on an object that no longer exists.
  auto& s = store();
  std::lock_guard objects(s.mutex);
  if (listener->object != kAudioObjectSystemObject && !s.objects.contains(listener->object))
    return kAudioHardwareBadObjectError;
  auto& l = listeners();
  std::lock_guard lock(l.mutex);
  l.all.push_back(std::move(listener));
  return kAudioHardwareNoError;
}

template <class Same>
OSStatus remove(Same same) {
  std::shared_ptr<Listener> found;
  {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    auto it = std::find_if(l.all.begin(), l.all.end(), [&](const auto& listener) { return same(*listener); });
    if (it == l.all.end()) return kAudioHardwareIllegalOperationError;
    found = *it;
    l.all.erase(it);
  }
  found->removed = true;
  // A listener that removes itself already holds this and goes on.
  std::lock_guard running(found->running);
  return kAudioHardwareNoError;
}

}  // namespace

void notify(AudioObjectID object, const AudioObjectPropertyAddress& address) {
  std::vector<std::shared_ptr<Listener>> targets;
  {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    for (const auto& listener : l.all)
      if (listener->matches(object, address)) targets.push_back(listener);
  }
  if (targets.empty()) return;
  dispatch_async(notification_queue(), [targets = std::move(targets), object, address] {
    for (const auto& listener : targets) {
      if (listener->block && listener->queue) {
        dispatch_async(listener->queue, [listener, object, address] { deliver(listener, object, address); });
      } else {
        deliver(listener, object, address);
      }
    }
  });
}

void forget_listeners(AudioObjectID object) {
  auto& l = listeners();
  std::lock_guard lock(l.mutex);
  std::erase_if(l.all, [&](const auto& listener) {
    if (listener->object != object) return false;
    listener->removed = true;
    return true;
  });
}

size_t listener_count() {
  auto& l = listeners();
  std::lock_guard lock(l.mutex);
  return l.all.size();
}

}  // namespace macsim::audio

void macsim::AudioSystem::flushNotifications() const {
  dispatch_sync(macsim::audio::notification_queue(), [] {});
}

using macsim::audio::Listener;

extern "C" {

OSStatus AudioObjectAddPropertyListener(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                        AudioObjectPropertyListenerProc listener, void* clientData) {
  if (auto status = macsim::audio::fault_status("AudioObjectAddPropertyListener")) return *status;
  if (address == nullptr || listener == nullptr) return kAudioHardwareIllegalOperationError;
  auto record = std::make_shared<Listener>();
  record->object = objectID;
  record->address = *address;
  record->proc = listener;
  record->clientData = clientData;
  return macsim::audio::add(std::move(record));
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                           AudioObjectPropertyListenerProc listener, void* clientData) {
  if (auto status = macsim::audio::fault_status("AudioObjectRemovePropertyListener")) return *status;
  if (address == nullptr || listener == nullptr) return kAudioHardwareIllegalOperationError;
  return macsim::audio::remove([&](const Listener& l) {
    return l.same_registration(objectID, *address) && l.proc == listener && l.clientData == clientData;
  });
}

}  // extern "C"

OSStatus AudioObjectAddPropertyListenerBlock(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                             dispatch_queue_t queue, AudioObjectPropertyListenerBlock block) {
  if (auto status = macsim::audio::fault_status("AudioObjectAddPropertyListenerBlock")) return *status;
  if (address == nullptr || !block) return kAudioHardwareIllegalOperationError;
  auto record = std::make_shared<Listener>();
  record->object = objectID;
  record->address = *address;
  record->block = std::move(block);
  record->queue = queue;
  return macsim::audio::add(std::move(record));
}

OSStatus AudioObjectRemovePropertyListenerBlock(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                                dispatch_queue_t queue, AudioObjectPropertyListenerBlock block) {
  if (auto status = macsim::audio::fault_status("AudioObjectRemovePropertyListenerBlock")) return *status;
  if (address == nullptr || !block) return kAudioHardwareIllegalOperationError;
  return macsim::audio::remove([&](const Listener& l) {
    return l.same_registration(objectID, *address) && l.block == block && l.queue == queue;
  });
}
