// Simulated audio clients as CoreAudio process objects.
#include <vector>

#include "macsim/coreaudio_processes.h"
#include "macsim/libproc.h"

namespace macsim {
namespace {

constexpr AudioObjectPropertyAddress global(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

std::vector<AudioObjectID> processObjects() {
  auto list = audio_system().property(kAudioObjectSystemObject, global(kAudioHardwarePropertyProcessObjectList));
  if (!list) return {};
  if (auto* ids = std::get_if<std::vector<AudioObjectID>>(&*list)) return *ids;
  return {};
}

UInt32 flag(bool value) { return value ? 1u : 0u; }

}  // namespace

AudioClients& audio_clients() {
  static auto* clients = new AudioClients;
  return *clients;
}

AudioObjectID AudioClients::processObject(pid_t pid) const {
  for (AudioObjectID object : processObjects()) {
    auto value = audio_system().property(object, global(kAudioProcessPropertyPID));
    if (value && std::holds_alternative<int32_t>(*value) && std::get<int32_t>(*value) == pid) return object;
  }
  return kAudioObjectUnknown;
}

AudioObjectID AudioClients::start(const AudioClientSpec& details) {
  if (details.name) processes().add({details.pid, *details.name, details.parent});
  AudioObjectID object = processObject(details.pid);
  if (object == kAudioObjectUnknown) {
    return audio_system().addObject(kAudioProcessClassID,
                                    {{global(kAudioProcessPropertyPID), int32_t{details.pid}},
                                     {global(kAudioProcessPropertyIsRunning), flag(details.input || details.output)},
                                     {global(kAudioProcessPropertyIsRunningInput), flag(details.input)},
                                     {global(kAudioProcessPropertyIsRunningOutput), flag(details.output)}});
  }
  setRunning(details.pid, details.input, details.output);
  return object;
}

bool AudioClients::setRunning(pid_t pid, bool input, bool output) {
  const AudioObjectID object = processObject(pid);
  if (object == kAudioObjectUnknown) return false;
  auto& system = audio_system();
  system.setProperty(object, global(kAudioProcessPropertyIsRunningInput), flag(input));
  system.setProperty(object, global(kAudioProcessPropertyIsRunningOutput), flag(output));
  system.setProperty(object, global(kAudioProcessPropertyIsRunning), flag(input || output));
  return true;
}

bool AudioClients::quit(pid_t pid) {
  const AudioObjectID object = processObject(pid);
  processes().remove(pid);
  return object != kAudioObjectUnknown && audio_system().removeObject(object);
}

bool AudioClients::setDeviceRunningSomewhere(AudioObjectID device, bool running) {
  return audio_system().setProperty(device, global(kAudioDevicePropertyDeviceIsRunningSomewhere), flag(running));
}

}  // namespace macsim
