// The process-wide tap: at most one aggregate device with its process tap. Every JavaScript
// environment of the process (Workers included) reaches the same two ids, so every function holds
// one lock for its whole run: two creations at once give one device and one "already open".
#include "system_tap/tap_devices.h"

#include <macsim/autorelease.h>
#include <macsim/coreaudio.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "system_tap/device_choice.h"
#include "system_tap/tap_descriptions.h"

namespace sonalith::system_tap {
namespace {

std::mutex g_tap_mutex;
AudioObjectID g_aggregate_device = kAudioObjectUnknown;  // non-zero: a tap is open
AudioObjectID g_process_tap = kAudioObjectUnknown;       // the process tap inside it

// Destroys one recorded object. Forgets it when it is gone, also when CoreAudio no longer knew
// it (nothing is left to destroy, but the caller still hears of it); keeps it otherwise, so that
// a later call tries again. Returns the CoreAudio status.
OSStatus destroy_recorded(AudioObjectID& object, OSStatus (*destroy)(AudioObjectID)) {
  const OSStatus status = destroy(object);
  if (status == 0 || status == kAudioHardwareBadObjectError) object = kAudioObjectUnknown;
  return status;
}

// Destroys what is recorded, aggregate device first. Returns 0 or the first failure.
int32_t destroy_locked() {
  OSStatus first_failure = 0;
  if (g_aggregate_device != kAudioObjectUnknown) {
    first_failure = destroy_recorded(g_aggregate_device, AudioHardwareDestroyAggregateDevice);
    // The tap stays while the device that holds it could not be removed.
    if (g_aggregate_device != kAudioObjectUnknown) return first_failure;
  }
  if (g_process_tap != kAudioObjectUnknown) {
    const OSStatus status = destroy_recorded(g_process_tap, AudioHardwareDestroyProcessTap);
    if (first_failure == 0) first_failure = status;
  }
  return first_failure;
}

// A tap left behind by a destruction that failed is removed before a new one is made.
int32_t clear_leftover_tap_locked() {
  if (g_process_tap == kAudioObjectUnknown) return kTapOk;
  return destroy_locked();
}

bool uid_fits(const char* kind, const char* uid_out, int32_t capacity) {
  return uid_out != nullptr && capacity > 0 && static_cast<size_t>(capacity) >= device_uid_length(kind) + 1;
}

// Makes the tap and the aggregate device around it. On failure everything made here is undone
// (as far as CoreAudio lets it) and the failing status is returned.
int32_t create_locked(const char* device_name, const char* kind, const std::optional<MicrophoneDetails>& microphone,
                      char* uid_out, int32_t capacity) {
  TapDescriptionRef description = make_tap_description();
  AudioObjectID tap = kAudioObjectUnknown;
  if (OSStatus status = AudioHardwareCreateProcessTap(description.get(), &tap); status != 0) return status;
  g_process_tap = tap;

  const std::string uid = make_device_uid(kind);
  auto aggregate_description =
      make_aggregate_description(device_name, uid, tap_uuid_text(*description.get()), microphone);
  AudioObjectID aggregate = kAudioObjectUnknown;
  if (OSStatus status = AudioHardwareCreateAggregateDevice(aggregate_description.get(), &aggregate); status != 0) {
    destroy_locked();
    return status;
  }
  g_aggregate_device = aggregate;

  // The size was checked before anything was made; this only guards a UID of unexpected length.
  if (static_cast<size_t>(capacity) < uid.size() + 1) {
    destroy_locked();
    return kTapUidDoesNotFit;
  }
  std::memcpy(uid_out, uid.c_str(), uid.size() + 1);
  return kTapOk;
}

}  // namespace
}  // namespace sonalith::system_tap

using namespace sonalith::system_tap;

extern "C" {

int32_t brevvo_tap_supported() { return 1; }

int32_t brevvo_create_system_tap(char* uid_out, int32_t capacity) {
  std::lock_guard lock(g_tap_mutex);
  if (g_aggregate_device != kAudioObjectUnknown) return kTapAlreadyOpen;
  if (!uid_fits(kSystemTapUidKind, uid_out, capacity)) return kTapUidDoesNotFit;
  macsim::AutoreleasePool pool;
  if (int32_t status = clear_leftover_tap_locked(); status != kTapOk) return status;
  return create_locked(kSystemTapDeviceName, kSystemTapUidKind, std::nullopt, uid_out, capacity);
}

int32_t brevvo_create_combined_tap(const char* name_hint, char* uid_out, int32_t capacity, int32_t* mic_channels_out) {
  std::lock_guard lock(g_tap_mutex);
  if (g_aggregate_device != kAudioObjectUnknown) return kTapAlreadyOpen;
  if (!uid_fits(kCombinedTapUidKind, uid_out, capacity)) return kTapUidDoesNotFit;
  macsim::AutoreleasePool pool;
  const auto input = choose_input_device(name_hint);
  if (!input) return kTapNoMicrophone;
  auto mic_uid = read_string_property(input->device, kAudioDevicePropertyDeviceUID);
  if (!mic_uid) return kTapNoMicrophone;
  if (int32_t status = clear_leftover_tap_locked(); status != kTapOk) return status;
  const int32_t status =
      create_locked(kCombinedTapDeviceName, kCombinedTapUidKind, MicrophoneDetails{*mic_uid}, uid_out, capacity);
  if (status == kTapOk && mic_channels_out != nullptr) *mic_channels_out = static_cast<int32_t>(input->channels);
  return status;
}

int32_t brevvo_destroy_system_tap() {
  std::lock_guard lock(g_tap_mutex);
  return destroy_locked();
}

int32_t brevvo_system_tap_open() {
  std::lock_guard lock(g_tap_mutex);
  return g_aggregate_device != kAudioObjectUnknown ? 1 : 0;
}

}  // extern "C"
