// CoreAudio's hardware abstraction layer over the simulated audio system: audio objects with ids and
// classes (the system object, devices, aggregate devices, process taps, processes), sized property
// reads into caller buffers with the platform's status codes, property listeners delivered on the
// HAL's notification thread, process taps made from a CATapDescription and private aggregate
// devices made from a description dictionary.
//
// Fault points (macsim::faults()) carry the function's name; the property reads also have one per
// selector, such as "AudioObjectGetPropertyData('slay')", so a test can fail one kind of read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "macsim/corefoundation.h"
#include "macsim/dispatch.h"
#include "macsim/export.h"

using OSStatus = int32_t;
using UInt32 = uint32_t;
using AudioObjectID = UInt32;
using AudioClassID = UInt32;
using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;

struct AudioObjectPropertyAddress {
  AudioObjectPropertySelector mSelector;
  AudioObjectPropertyScope mScope;
  AudioObjectPropertyElement mElement;
};

struct AudioBuffer {
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;
};

// A 32-bit buffer count, then the buffers (16 bytes each, the first at offset 8).
struct AudioBufferList {
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[1];
};

namespace macsim {
constexpr UInt32 four_char_code(const char (&code)[5]) {
  return (UInt32(uint8_t(code[0])) << 24) | (UInt32(uint8_t(code[1])) << 16) | (UInt32(uint8_t(code[2])) << 8) |
         UInt32(uint8_t(code[3]));
}
}  // namespace macsim

// ---- objects and classes ----
inline constexpr AudioObjectID kAudioObjectUnknown = 0;
inline constexpr AudioObjectID kAudioObjectSystemObject = 1;
inline constexpr AudioClassID kAudioSystemObjectClassID = macsim::four_char_code("asys");
inline constexpr AudioClassID kAudioDeviceClassID = macsim::four_char_code("adev");
inline constexpr AudioClassID kAudioAggregateDeviceClassID = macsim::four_char_code("aagg");
inline constexpr AudioClassID kAudioTapClassID = macsim::four_char_code("tcls");
inline constexpr AudioClassID kAudioProcessClassID = macsim::four_char_code("clpc");

// ---- scopes and elements ----
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = macsim::four_char_code("glob");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = macsim::four_char_code("inpt");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = macsim::four_char_code("outp");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeWildcard = macsim::four_char_code("****");
inline constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;
inline constexpr AudioObjectPropertyElement kAudioObjectPropertyElementWildcard = 0xFFFFFFFF;
inline constexpr AudioObjectPropertySelector kAudioObjectPropertySelectorWildcard = macsim::four_char_code("****");

// ---- selectors ----
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyClass = macsim::four_char_code("clas");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyName = macsim::four_char_code("lnam");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = macsim::four_char_code("dev#");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultInputDevice = macsim::four_char_code("dIn ");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultOutputDevice = macsim::four_char_code("dOut");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyProcessObjectList = macsim::four_char_code("prs#");
inline constexpr AudioObjectPropertySelector kAudioHardwarePropertyTapList = macsim::four_char_code("tps#");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = macsim::four_char_code("uid ");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyStreamConfiguration = macsim::four_char_code("slay");
inline constexpr AudioObjectPropertySelector kAudioTapPropertyUID = macsim::four_char_code("tuid");

// ---- statuses ----
inline constexpr OSStatus kAudioHardwareNoError = 0;
inline constexpr OSStatus kAudioHardwareNotRunningError = static_cast<OSStatus>(macsim::four_char_code("stop"));
inline constexpr OSStatus kAudioHardwareUnspecifiedError = static_cast<OSStatus>(macsim::four_char_code("what"));
inline constexpr OSStatus kAudioHardwareUnknownPropertyError = static_cast<OSStatus>(macsim::four_char_code("who?"));
inline constexpr OSStatus kAudioHardwareBadPropertySizeError = static_cast<OSStatus>(macsim::four_char_code("!siz"));
inline constexpr OSStatus kAudioHardwareIllegalOperationError = static_cast<OSStatus>(macsim::four_char_code("nope"));
inline constexpr OSStatus kAudioHardwareBadObjectError = static_cast<OSStatus>(macsim::four_char_code("!obj"));
inline constexpr OSStatus kAudioHardwareBadDeviceError = static_cast<OSStatus>(macsim::four_char_code("!dev"));
inline constexpr OSStatus kAudioHardwareUnsupportedOperationError = static_cast<OSStatus>(macsim::four_char_code("unop"));

// ---- aggregate-device description keys ----
#define kAudioAggregateDeviceNameKey "name"
#define kAudioAggregateDeviceUIDKey "uid"
#define kAudioAggregateDeviceIsPrivateKey "private"
#define kAudioAggregateDeviceIsStackedKey "stacked"
#define kAudioAggregateDeviceTapAutoStartKey "tapautostart"
#define kAudioAggregateDeviceMasterSubDeviceKey "master"
#define kAudioAggregateDeviceSubDeviceListKey "subdevices"
#define kAudioAggregateDeviceTapListKey "taps"
#define kAudioSubDeviceUIDKey "uid"
#define kAudioSubDeviceDriftCompensationKey "drift"
#define kAudioSubTapUIDKey "uid"
#define kAudioSubTapDriftCompensationKey "drift"

// ---- the tap-description class ----
enum CATapMuteBehavior : long { CATapUnmuted = 0, CATapMuted = 1, CATapMutedWhenTapped = 2 };

// What a process tap captures and how it shows. Reference counted like the platform's object:
// alloc/init gives +1, release() gives it up.
class MACSIM_API CATapDescription {
 public:
  // A stereo mixdown of every process's output except the given process objects.
  static CATapDescription* initStereoGlobalTapButExcludeProcesses(std::vector<AudioObjectID> processes);

  void retain();
  void release();

  void setName(std::string name);
  void setUUID(CFUUIDRef uuid);  // retained
  void setPrivate(bool isPrivate);
  void setMuteBehavior(CATapMuteBehavior behavior);

  const std::string& name() const { return name_; }
  CFUUIDRef UUID() const { return uuid_; }  // not retained for the caller
  bool isPrivate() const { return private_; }
  CATapMuteBehavior muteBehavior() const { return mute_; }
  bool isMixdown() const { return mixdown_; }
  bool isMono() const { return mono_; }
  bool isExclusive() const { return exclusive_; }
  const std::vector<AudioObjectID>& processes() const { return processes_; }

  // Descriptions alive in the process: tests prove each one was released.
  static long liveCount();

 private:
  CATapDescription();
  ~CATapDescription();
  std::atomic<long> refs_{1};
  std::string name_;
  CFUUIDRef uuid_ = nullptr;
  bool private_ = false;
  CATapMuteBehavior mute_ = CATapUnmuted;
  bool mixdown_ = true;
  bool mono_ = false;
  bool exclusive_ = true;
  std::vector<AudioObjectID> processes_;
};

// ---- property access ----
extern "C" {
using AudioObjectPropertyListenerProc = OSStatus (*)(AudioObjectID objectID, UInt32 numberAddresses,
                                                     const AudioObjectPropertyAddress* addresses, void* clientData);

MACSIM_API Boolean AudioObjectHasProperty(AudioObjectID objectID, const AudioObjectPropertyAddress* address);
MACSIM_API OSStatus AudioObjectGetPropertyDataSize(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                                   UInt32 qualifierDataSize, const void* qualifierData,
                                                   UInt32* outDataSize);
// Fixed-size values need exactly their size (kAudioHardwareBadPropertySizeError otherwise); lists
// of object ids fill as many whole entries as fit and report the bytes written.
MACSIM_API OSStatus AudioObjectGetPropertyData(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                               UInt32 qualifierDataSize, const void* qualifierData,
                                               UInt32* ioDataSize, void* outData);
MACSIM_API OSStatus AudioObjectAddPropertyListener(AudioObjectID objectID, const AudioObjectPropertyAddress* address,
                                                   AudioObjectPropertyListenerProc listener, void* clientData);
// Waits for a call of the listener in progress on another thread before it returns.
MACSIM_API OSStatus AudioObjectRemovePropertyListener(AudioObjectID objectID,
                                                      const AudioObjectPropertyAddress* address,
                                                      AudioObjectPropertyListenerProc listener, void* clientData);

MACSIM_API OSStatus AudioHardwareCreateProcessTap(CATapDescription* description, AudioObjectID* outTapID);
MACSIM_API OSStatus AudioHardwareDestroyProcessTap(AudioObjectID tapID);
MACSIM_API OSStatus AudioHardwareCreateAggregateDevice(CFDictionaryRef description, AudioObjectID* outDeviceID);
MACSIM_API OSStatus AudioHardwareDestroyAggregateDevice(AudioObjectID deviceID);
}

// Block listeners: a block is identified by its handle, as a block pointer is on the platform. The
// block runs on `queue`, or on the notification thread when the queue is NULL.
using AudioObjectPropertyListenerBlock =
    std::shared_ptr<const std::function<void(UInt32 numberAddresses, const AudioObjectPropertyAddress* addresses)>>;
MACSIM_API OSStatus AudioObjectAddPropertyListenerBlock(AudioObjectID objectID,
                                                        const AudioObjectPropertyAddress* address,
                                                        dispatch_queue_t queue, AudioObjectPropertyListenerBlock block);
MACSIM_API OSStatus AudioObjectRemovePropertyListenerBlock(AudioObjectID objectID,
                                                           const AudioObjectPropertyAddress* address,
                                                           dispatch_queue_t queue,
                                                           AudioObjectPropertyListenerBlock block);

namespace macsim {

// ---- the simulated audio system, for tests, the demo and the host controls ----

// One property value of an audio object. Strings are read as a +1 CFStringRef; id lists as arrays
// of 32-bit ids; raw bytes as they are.
using AudioPropertyValue = std::variant<UInt32, int32_t, double, std::string, std::vector<AudioObjectID>,
                                        std::vector<uint8_t>>;

struct AudioDeviceSpec {
  std::optional<std::string> uid = {};   // absent: reading the UID fails as an unknown property
  std::optional<std::string> name = {};  // absent: reading the name fails likewise
  std::vector<UInt32> inputChannels = {};   // channels of each input stream buffer
  std::vector<UInt32> outputChannels = {};  // channels of each output stream buffer
  // A malformed input buffer list whose count claims this many buffers, whatever it holds.
  std::optional<UInt32> declaredInputBufferCount = {};
};

struct AudioTapRecord {
  AudioObjectID id = 0;
  std::string name;
  std::string uuid;  // upper-case string form; empty when the description had none
  bool isPrivate = false;
  CATapMuteBehavior muteBehavior = CATapUnmuted;
  bool mixdown = true;
  bool mono = false;
  bool exclusive = true;
  std::vector<AudioObjectID> processes;
};

struct AudioSubEntry {
  std::string uid;
  std::optional<bool> drift;
};

// An aggregate device as its description dictionary gave it, keys in the order they came.
struct AudioAggregateRecord {
  AudioObjectID id = 0;
  std::vector<std::string> keys;
  std::optional<std::string> name;
  std::string uid;
  std::optional<bool> isPrivate;
  std::optional<bool> stacked;
  std::optional<bool> tapAutoStart;
  std::optional<std::string> master;
  std::vector<AudioSubEntry> subdevices;
  std::vector<AudioSubEntry> taps;
};

struct AudioObjectCounts {
  size_t devices = 0;  // plain devices and aggregate devices
  size_t aggregates = 0;
  size_t taps = 0;
  size_t objects = 0;  // every object except the system object
  size_t listeners = 0;
  long tapDescriptions = 0;
};

// The audio world area. Every change posts the property notifications the platform would (on the
// system object's device list, default input, process and tap lists, or the object's own
// property) to the listeners, on the notification thread; no listener runs under this area's lock.
class MACSIM_API AudioSystem {
 public:
  AudioObjectID addDevice(const AudioDeviceSpec& details);
  bool removeDevice(AudioObjectID device);
  // Also unsets the default input when it was that device.
  bool setDefaultInputDevice(AudioObjectID device);  // kAudioObjectUnknown: none
  AudioObjectID defaultInputDevice() const;

  // General objects: an object of `classID` with its own properties (processes, for example). An
  // object of the process class joins the system's process list, a device class the device list.
  AudioObjectID addObject(AudioClassID classID, const std::vector<std::pair<AudioObjectPropertyAddress, AudioPropertyValue>>& properties);
  bool removeObject(AudioObjectID object);
  // Sets (or adds) one property and notifies its listeners when the value changed.
  bool setProperty(AudioObjectID object, const AudioObjectPropertyAddress& address, AudioPropertyValue value);
  std::optional<AudioPropertyValue> property(AudioObjectID object, const AudioObjectPropertyAddress& address) const;
  std::optional<AudioClassID> classOf(AudioObjectID object) const;

  std::vector<AudioObjectID> devices() const;
  std::vector<AudioTapRecord> taps() const;
  std::vector<AudioAggregateRecord> aggregates() const;
  AudioObjectCounts counts() const;

  // Waits until every notification posted so far has been delivered (listener procs run and
  // blocks queued to their queues). Not to be called from a listener.
  void flushNotifications() const;
};

MACSIM_API AudioSystem& audio_system();

// Four-character code as text ('dev#' -> "dev#"), for fault names and messages.
MACSIM_API std::string four_char_text(UInt32 code);

}  // namespace macsim
