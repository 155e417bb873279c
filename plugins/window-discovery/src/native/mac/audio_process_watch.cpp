// The audio-process watch: its CoreAudio listeners, their state and the emission.
//
// Locks, never nested in another order than listed: g_watchLifecycleMutex serialises starts and
// stops (from any JavaScript thread); g_watchMutex guards the listener set, the active flag and the
// watched input device, shared with the main queue and CoreAudio's notification thread;
// g_audioProcessCbMutex guards the callback and every emission. Listeners are never removed while
// the emission lock is held: a removal waits for a listener in progress, and listeners emit.
#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "audio_process_list.h"
#include "audio_processes.h"
#include "macsim/coreaudio_processes.h"
#include "macsim/dispatch.h"

namespace panescout {
namespace {

constexpr AudioObjectPropertyAddress Global(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}
constexpr AudioObjectPropertyAddress kProcessListAddress = Global(kAudioHardwarePropertyProcessObjectList);
constexpr AudioObjectPropertyAddress kIsRunningAddress = Global(kAudioProcessPropertyIsRunning);
constexpr AudioObjectPropertyAddress kIsRunningInputAddress = Global(kAudioProcessPropertyIsRunningInput);
constexpr AudioObjectPropertyAddress kDefaultInputAddress = Global(kAudioHardwarePropertyDefaultInputDevice);
constexpr AudioObjectPropertyAddress kRunningSomewhereAddress = Global(kAudioDevicePropertyDeviceIsRunningSomewhere);

// Created when the module loads and never destroyed: listeners may run while the process exits.
std::mutex* const g_audioProcessCbMutex = new std::mutex;
std::mutex* const g_watchMutex = new std::mutex;
std::mutex* const g_watchLifecycleMutex = new std::mutex;

EventChannelPtr<AudioProcessEvent> g_audioProcessCb;
std::unordered_set<AudioObjectID> g_audioProcessListeners;  // the process objects listened to
bool g_audioProcessWatchActive = false;
AudioObjectID g_watchedInputDeviceID = kAudioObjectUnknown;

OSStatus OnProcessRunningChanged(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*) {
  EmitAudioProcessChange();
  return 0;
}

OSStatus OnInputDeviceRunningSomewhere(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*) {
  EmitAudioProcessChange();
  return 0;
}

void AddRunningListeners(AudioObjectID object) {
  AudioObjectAddPropertyListener(object, &kIsRunningAddress, OnProcessRunningChanged, nullptr);
  AudioObjectAddPropertyListener(object, &kIsRunningInputAddress, OnProcessRunningChanged, nullptr);
}

void RemoveRunningListeners(AudioObjectID object) {
  AudioObjectRemovePropertyListener(object, &kIsRunningAddress, OnProcessRunningChanged, nullptr);
  AudioObjectRemovePropertyListener(object, &kIsRunningInputAddress, OnProcessRunningChanged, nullptr);
}

// With g_watchMutex held: listeners on every listed object not in the set yet; objects that left
// the list leave the set (their listeners went with them).
void FollowProcessListLocked(const std::vector<AudioObjectID>& objects) {
  for (AudioObjectID object : objects) {
    if (g_audioProcessListeners.insert(object).second) AddRunningListeners(object);
  }
  std::erase_if(g_audioProcessListeners, [&](AudioObjectID listened) {
    if (std::find(objects.begin(), objects.end(), listened) != objects.end()) return false;
    RemoveRunningListeners(listened);
    return true;
  });
}

// With g_watchMutex held: moves the running-somewhere listener to `device`.
void WatchInputDeviceLocked(AudioObjectID device) {
  if (g_watchedInputDeviceID != kAudioObjectUnknown)
    AudioObjectRemovePropertyListener(g_watchedInputDeviceID, &kRunningSomewhereAddress, OnInputDeviceRunningSomewhere,
                                      nullptr);
  g_watchedInputDeviceID = device;
  if (device != kAudioObjectUnknown)
    AudioObjectAddPropertyListener(device, &kRunningSomewhereAddress, OnInputDeviceRunningSomewhere, nullptr);
}

void ProcessListStep() {
  {
    std::lock_guard lock(*g_watchMutex);
    if (!g_audioProcessWatchActive) return;
    if (auto objects = ReadProcessObjectList()) FollowProcessListLocked(*objects);
  }
  EmitAudioProcessChange();
}

OSStatus OnProcessListChanged(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*) {
  dispatch_async(dispatch_get_main_queue(), [] { ProcessListStep(); });
  return 0;
}

OSStatus OnDefaultInputDeviceChanged(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*) {
  {
    // Serialised with the watch's start and stop, which move the same listener.
    std::lock_guard lock(*g_watchMutex);
    if (!g_audioProcessWatchActive) return 0;
    WatchInputDeviceLocked(ReadDefaultInputDevice().value_or(kAudioObjectUnknown));
  }
  EmitAudioProcessChange();
  return 0;
}

void StopLocked() {
  {
    std::lock_guard lock(*g_watchMutex);
    if (!g_audioProcessWatchActive) return;
    g_audioProcessWatchActive = false;
  }
  // Outside g_watchMutex: this waits for a default-input listener in progress, which takes it.
  AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDefaultInputAddress, OnDefaultInputDeviceChanged,
                                    nullptr);
  {
    std::lock_guard lock(*g_watchMutex);
    WatchInputDeviceLocked(kAudioObjectUnknown);
    AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kProcessListAddress, OnProcessListChanged, nullptr);
    for (AudioObjectID object : g_audioProcessListeners) RemoveRunningListeners(object);
    g_audioProcessListeners.clear();
  }
  EventChannelPtr<AudioProcessEvent> closed;
  {
    std::lock_guard lock(*g_audioProcessCbMutex);
    closed = std::move(g_audioProcessCb);
    g_audioProcessCb.reset();
    if (closed) closed->Close();
  }
}

}  // namespace

std::atomic<long>& AudioEventsInFlight::count() {
  static std::atomic<long> events{0};
  return events;
}

void EmitAudioProcessChange() {
  std::lock_guard lock(*g_audioProcessCbMutex);
  if (!g_audioProcessCb) return;
  auto event = std::make_unique<AudioProcessEvent>();
  event->processes = GetExternalRunningAudioPIDsImpl();
  g_audioProcessCb->Send(std::move(event));
}

void WatchAudioProcessesImpl(EventChannelPtr<AudioProcessEvent> channel) {
  std::lock_guard lifecycle(*g_watchLifecycleMutex);
  StopLocked();
  {
    std::lock_guard lock(*g_audioProcessCbMutex);
    g_audioProcessCb = std::move(channel);
  }
  std::lock_guard lock(*g_watchMutex);
  g_audioProcessWatchActive = true;
  AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kProcessListAddress, OnProcessListChanged, nullptr);
  if (auto objects = ReadProcessObjectList()) FollowProcessListLocked(*objects);
  AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDefaultInputAddress, OnDefaultInputDeviceChanged,
                                 nullptr);
  if (auto device = ReadDefaultInputDevice()) WatchInputDeviceLocked(*device);
}

void StopWatchingAudioProcessesImpl() {
  std::lock_guard lifecycle(*g_watchLifecycleMutex);
  StopLocked();
}

void WithAudioProcessChannelImpl(void (*action)(EventChannel<AudioProcessEvent>*, void*), void* context) {
  std::lock_guard lock(*g_audioProcessCbMutex);
  action(g_audioProcessCb.get(), context);
}

size_t AudioProcessListenerCount() {
  std::lock_guard lock(*g_watchMutex);
  return g_audioProcessListeners.size();
}

bool AudioProcessWatchActive() {
  std::lock_guard lock(*g_watchMutex);
  return g_audioProcessWatchActive;
}

uint32_t WatchedInputDevice() {
  std::lock_guard lock(*g_watchMutex);
  return g_watchedInputDeviceID;
}

}  // namespace panescout
