// The scan of CoreAudio's process objects.
#include <unistd.h>

#include "audio_process_list.h"
#include "audio_processes.h"
#include "macsim/coreaudio_processes.h"
#include "macsim/libproc.h"

namespace panescout {
namespace {

constexpr size_t kProcessNameBufferSize = 4096;

constexpr AudioObjectPropertyAddress Global(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

// A 4-byte property of `object`; nullopt when it cannot be read.
template <class T>
std::optional<T> Read32(AudioObjectID object, AudioObjectPropertySelector selector) {
  static_assert(sizeof(T) == 4);
  const AudioObjectPropertyAddress address = Global(selector);
  T value{};
  UInt32 size = sizeof value;
  if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &value) != kAudioHardwareNoError) return std::nullopt;
  return value;
}

bool IsChildOf(pid_t pid, pid_t parent) {
  proc_bsdinfo info{};
  return proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) == static_cast<int>(sizeof info) &&
         static_cast<pid_t>(info.pbi_ppid) == parent;
}

std::string NameOf(pid_t pid) {
  std::vector<char> buffer(kProcessNameBufferSize, '\0');
  if (proc_name(pid, buffer.data(), static_cast<uint32_t>(buffer.size())) <= 0) return "";
  return buffer.data();
}

}  // namespace

std::optional<std::vector<AudioObjectID>> ReadProcessObjectList() {
  const AudioObjectPropertyAddress address = Global(kAudioHardwarePropertyProcessObjectList);
  UInt32 size = 0;
  if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size) != kAudioHardwareNoError)
    return std::nullopt;
  std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID), 0);
  if (ids.empty()) return ids;
  UInt32 bytes = static_cast<UInt32>(ids.size() * sizeof(AudioObjectID));
  if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &bytes, ids.data()) !=
      kAudioHardwareNoError)
    return std::nullopt;
  return ids;
}

std::optional<AudioObjectID> ReadDefaultInputDevice() {
  return Read32<AudioObjectID>(kAudioObjectSystemObject, kAudioHardwarePropertyDefaultInputDevice);
}

std::vector<AudioProcessInfo> GetExternalRunningAudioPIDsImpl() {
  const pid_t self = getpid();
  std::vector<AudioProcessInfo> result;
  const auto objects = ReadProcessObjectList();
  if (!objects) return result;
  for (AudioObjectID object : *objects) {
    const auto pid = Read32<pid_t>(object, kAudioProcessPropertyPID);
    if (!pid || *pid == self) continue;
    const auto running = Read32<UInt32>(object, kAudioProcessPropertyIsRunning);
    if (!running || *running == 0) continue;
    const auto input = Read32<UInt32>(object, kAudioProcessPropertyIsRunningInput);
    bool capturing = input && *input != 0;
    if (capturing && IsChildOf(*pid, self)) capturing = false;
    result.push_back({*pid, NameOf(*pid), capturing});
  }
  return result;
}

}  // namespace panescout
