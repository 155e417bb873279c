#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "macsim/coreaudio.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

using macsim::audio_system;

constexpr AudioObjectPropertyAddress kDevices{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                              kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kDefaultInput{kAudioHardwarePropertyDefaultInputDevice,
                                                   kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kName{kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kInputStreams{kAudioDevicePropertyStreamConfiguration,
                                                   kAudioObjectPropertyScopeInput, kAudioObjectPropertyElementMain};

class AudioProperties : public testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

TEST_F(AudioProperties, DeviceListIsASizedReadThatKeepsWholeEntries) {
  const AudioObjectID mic = audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}});
  const AudioObjectID usb = audio_system().addDevice({.uid = "usb", .name = "USB", .inputChannels = {2}});
  UInt32 size = 0;
  ASSERT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kDevices, 0, nullptr, &size), 0);
  EXPECT_EQ(size, 8u);
  AudioObjectID ids[2] = {};
  ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDevices, 0, nullptr, &size, ids), 0);
  EXPECT_EQ(ids[0], mic);
  EXPECT_EQ(ids[1], usb);
  size = 7;  // room for one id and a bit
  AudioObjectID one[2] = {};
  ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDevices, 0, nullptr, &size, one), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(one[0], mic);
  EXPECT_EQ(one[1], 0u);
}

TEST_F(AudioProperties, FixedSizeValuesRefuseASmallBuffer) {
  const AudioObjectID mic = audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}});
  ASSERT_TRUE(audio_system().setDefaultInputDevice(mic));
  AudioObjectID id = 0;
  UInt32 size = 2;
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDefaultInput, 0, nullptr, &size, &id),
            kAudioHardwareBadPropertySizeError);
  size = sizeof id;
  ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDefaultInput, 0, nullptr, &size, &id), 0);
  EXPECT_EQ(id, mic);
  // Removing the default device leaves no default.
  ASSERT_TRUE(audio_system().removeDevice(mic));
  ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDefaultInput, 0, nullptr, &size, &id), 0);
  EXPECT_EQ(id, kAudioObjectUnknown);
}

TEST_F(AudioProperties, NameIsANewStringReference) {
  const AudioObjectID usb = audio_system().addDevice({.uid = "usb", .name = "USB Audio Device", .inputChannels = {2}});
  const long before = macsim::cf_live_count();
  CFStringRef name = nullptr;
  UInt32 size = sizeof name;
  ASSERT_EQ(AudioObjectGetPropertyData(usb, &kName, 0, nullptr, &size, &name), 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(macsim::cf_string(name), "USB Audio Device");
  EXPECT_EQ(macsim::cf_live_count(), before + 1);
  CFRelease(name);
  EXPECT_EQ(macsim::cf_live_count(), before);
}

TEST_F(AudioProperties, InputStreamConfigurationIsABufferList) {
  const AudioObjectID device = audio_system().addDevice({.uid = "d", .name = "D", .inputChannels = {1, 2}});
  UInt32 size = 0;
  ASSERT_EQ(AudioObjectGetPropertyDataSize(device, &kInputStreams, 0, nullptr, &size), 0);
  ASSERT_EQ(size, 8u + 2 * 16u);
  std::vector<uint8_t> bytes(size);
  ASSERT_EQ(AudioObjectGetPropertyData(device, &kInputStreams, 0, nullptr, &size, bytes.data()), 0);
  AudioBufferList list;
  std::memcpy(&list, bytes.data(), sizeof list);
  EXPECT_EQ(list.mNumberBuffers, 2u);
  AudioBuffer second;
  std::memcpy(&second, bytes.data() + 8 + 16, sizeof second);
  EXPECT_EQ(list.mBuffers[0].mNumberChannels, 1u);
  EXPECT_EQ(second.mNumberChannels, 2u);
}

TEST_F(AudioProperties, ADeviceWithoutInputHasAnEmptyList) {
  const AudioObjectID speaker = audio_system().addDevice({.uid = "s", .name = "S", .outputChannels = {2}});
  UInt32 size = 0;
  ASSERT_EQ(AudioObjectGetPropertyDataSize(speaker, &kInputStreams, 0, nullptr, &size), 0);
  EXPECT_EQ(size, 8u);
  UInt32 count = 99;
  std::vector<uint8_t> bytes(size);
  ASSERT_EQ(AudioObjectGetPropertyData(speaker, &kInputStreams, 0, nullptr, &size, bytes.data()), 0);
  std::memcpy(&count, bytes.data(), sizeof count);
  EXPECT_EQ(count, 0u);
}

TEST_F(AudioProperties, UnknownObjectsAndPropertiesHaveTheirOwnStatus) {
  const AudioObjectID nameless = audio_system().addDevice({.uid = "x", .inputChannels = {1}});
  UInt32 size = 0;
  EXPECT_EQ(AudioObjectGetPropertyDataSize(4242, &kName, 0, nullptr, &size), kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioObjectGetPropertyDataSize(nameless, &kName, 0, nullptr, &size), kAudioHardwareUnknownPropertyError);
  EXPECT_FALSE(AudioObjectHasProperty(nameless, &kName));
  EXPECT_TRUE(AudioObjectHasProperty(nameless, &kInputStreams));
  UInt32 classID = 0;
  size = sizeof classID;
  const AudioObjectPropertyAddress classAddress{kAudioObjectPropertyClass, kAudioObjectPropertyScopeGlobal, 0};
  ASSERT_EQ(AudioObjectGetPropertyData(nameless, &classAddress, 0, nullptr, &size, &classID), 0);
  EXPECT_EQ(classID, kAudioDeviceClassID);
}

TEST_F(AudioProperties, ReadsFailByFunctionOrBySelector) {
  const AudioObjectID device = audio_system().addDevice({.uid = "d", .name = "D", .inputChannels = {2}});
  macsim::faults().set("AudioObjectGetPropertyData('lnam')", macsim::Fault::status(kAudioHardwareNotRunningError));
  CFStringRef name = nullptr;
  UInt32 size = sizeof name;
  EXPECT_EQ(AudioObjectGetPropertyData(device, &kName, 0, nullptr, &size, &name), kAudioHardwareNotRunningError);
  AudioObjectID id = 0;
  size = sizeof id;
  EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &kDefaultInput, 0, nullptr, &size, &id), 0);
  macsim::faults().set("AudioObjectGetPropertyDataSize", macsim::Fault::status(-50).times(1));
  EXPECT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kDevices, 0, nullptr, &size), -50);
  EXPECT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kDevices, 0, nullptr, &size), 0);
  EXPECT_EQ(macsim::faults().count("AudioObjectGetPropertyData('lnam')"), 1u);
}

TEST_F(AudioProperties, GeneralObjectsJoinTheirSystemList) {
  const AudioObjectPropertyAddress pid{macsim::four_char_code("ppid"), kAudioObjectPropertyScopeGlobal, 0};
  const AudioObjectID process = audio_system().addObject(kAudioProcessClassID, {{pid, int32_t{4242}}});
  const AudioObjectPropertyAddress processes{kAudioHardwarePropertyProcessObjectList, kAudioObjectPropertyScopeGlobal, 0};
  AudioObjectID ids[4] = {};
  UInt32 size = sizeof ids;
  ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &processes, 0, nullptr, &size, ids), 0);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(ids[0], process);
  int32_t value = 0;
  size = sizeof value;
  ASSERT_EQ(AudioObjectGetPropertyData(process, &pid, 0, nullptr, &size, &value), 0);
  EXPECT_EQ(value, 4242);
  // Not a device: the device list stays empty.
  UInt32 devicesSize = 1;
  ASSERT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kDevices, 0, nullptr, &devicesSize), 0);
  EXPECT_EQ(devicesSize, 0u);
}

TEST_F(AudioProperties, IdsAreNotReusedAcrossResets) {
  const AudioObjectID first = audio_system().addDevice({.uid = "a", .inputChannels = {1}});
  macsim::world().reset();
  const AudioObjectID second = audio_system().addDevice({.uid = "a", .inputChannels = {1}});
  EXPECT_NE(first, second);
  UInt32 size = 0;
  EXPECT_EQ(AudioObjectGetPropertyDataSize(first, &kName, 0, nullptr, &size), kAudioHardwareBadObjectError);
}

}  // namespace
