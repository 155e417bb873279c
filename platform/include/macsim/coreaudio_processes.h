// CoreAudio's process objects, beside the HAL facade of coreaudio.h: the properties of a process
// object (its pid and whether it runs audio, input in particular), a device's running-somewhere
// flag, and the simulated audio clients behind them. Process objects come and go with the system
// object's kAudioHardwarePropertyProcessObjectList; each change notifies its listeners on the HAL's
// notification thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "macsim/coreaudio.h"
#include "macsim/export.h"

inline constexpr AudioObjectPropertySelector kAudioProcessPropertyPID = macsim::four_char_code("ppid");
inline constexpr AudioObjectPropertySelector kAudioProcessPropertyIsRunning = macsim::four_char_code("pir?");
inline constexpr AudioObjectPropertySelector kAudioProcessPropertyIsRunningInput = macsim::four_char_code("piri");
inline constexpr AudioObjectPropertySelector kAudioProcessPropertyIsRunningOutput = macsim::four_char_code("piro");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsRunningSomewhere = macsim::four_char_code("gone");

namespace macsim {

// A process that uses audio. A name makes it a simulated process for libproc (with `parent` as its
// parent); without one, libproc reports the machine's real process of that pid.
struct AudioClientSpec {
  pid_t pid = 0;
  std::optional<std::string> name;
  pid_t parent = 1;
  bool input = false;
  bool output = false;
};

class MACSIM_API AudioClients {
 public:
  // The client's process object, made (joining the process list) when the pid has none, with its
  // running flags set from the details. Returns the object id.
  AudioObjectID start(const AudioClientSpec& details);
  // Changes the running flags; false when the pid has no process object.
  bool setRunning(pid_t pid, bool input, bool output);
  // The process quits: its object leaves the process list, and a simulated process is forgotten.
  bool quit(pid_t pid);
  // kAudioObjectUnknown when the pid has no process object.
  AudioObjectID processObject(pid_t pid) const;
  // A device's kAudioDevicePropertyDeviceIsRunningSomewhere flag.
  bool setDeviceRunningSomewhere(AudioObjectID device, bool running);
};

MACSIM_API AudioClients& audio_clients();

}  // namespace macsim
