#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "macsim/coreaudio_processes.h"
#include "macsim/libproc.h"
#include "macsim/world.h"

namespace {

using macsim::audio_clients;
using macsim::audio_system;

constexpr AudioObjectPropertyAddress global(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

UInt32 readFlag(AudioObjectID object, AudioObjectPropertySelector selector) {
  const AudioObjectPropertyAddress address = global(selector);
  UInt32 value = 99;
  UInt32 size = sizeof value;
  EXPECT_EQ(AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &value), kAudioHardwareNoError);
  return value;
}

struct Heard {
  std::mutex mutex;
  std::vector<std::pair<AudioObjectID, UInt32>> changes;
  std::vector<std::thread::id> threads;
};

OSStatus listen(AudioObjectID object, UInt32, const AudioObjectPropertyAddress* addresses, void* data) {
  auto* heard = static_cast<Heard*>(data);
  std::lock_guard lock(heard->mutex);
  heard->changes.emplace_back(object, addresses[0].mSelector);
  heard->threads.push_back(std::this_thread::get_id());
  return 0;
}

class AudioClientsTest : public ::testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
};

TEST_F(AudioClientsTest, ClientsAreProcessObjectsWithTheirPidAndFlags) {
  const AudioObjectID player = audio_clients().start({4001, "Music", 1, false, true});
  const AudioObjectID recorder = audio_clients().start({4002, "Zoom", 1, true, false});
  const AudioObjectPropertyAddress list = global(kAudioHardwarePropertyProcessObjectList);
  AudioObjectID ids[4] = {};
  UInt32 size = sizeof ids;
  ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &list, 0, nullptr, &size, ids), kAudioHardwareNoError);
  ASSERT_EQ(size, 2 * sizeof(AudioObjectID));
  EXPECT_EQ(ids[0], player);
  EXPECT_EQ(ids[1], recorder);
  const AudioObjectPropertyAddress pidAddress = global(kAudioProcessPropertyPID);
  pid_t pid = 0;
  size = sizeof pid;
  ASSERT_EQ(AudioObjectGetPropertyData(recorder, &pidAddress, 0, nullptr, &size, &pid), kAudioHardwareNoError);
  EXPECT_EQ(pid, 4002);
  EXPECT_EQ(readFlag(player, kAudioProcessPropertyIsRunning), 1u);
  EXPECT_EQ(readFlag(player, kAudioProcessPropertyIsRunningInput), 0u);
  EXPECT_EQ(readFlag(recorder, kAudioProcessPropertyIsRunningInput), 1u);
  char name[64] = {};
  EXPECT_GT(proc_name(4002, name, sizeof name), 0);
  EXPECT_STREQ(name, "Zoom");
  EXPECT_EQ(audio_clients().start({4002, std::nullopt, 1, false, false}), recorder) << "one object per pid";
  EXPECT_EQ(readFlag(recorder, kAudioProcessPropertyIsRunning), 0u);
}

TEST_F(AudioClientsTest, ChangesNotifyOnTheNotificationThreadAndQuitLeavesTheList) {
  const AudioObjectID client = audio_clients().start({4003, "Meet", 1, false, false});
  Heard heard;
  const AudioObjectPropertyAddress running = global(kAudioProcessPropertyIsRunningInput);
  const AudioObjectPropertyAddress list = global(kAudioHardwarePropertyProcessObjectList);
  ASSERT_EQ(AudioObjectAddPropertyListener(client, &running, listen, &heard), kAudioHardwareNoError);
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &list, listen, &heard), kAudioHardwareNoError);
  audio_clients().setRunning(4003, true, false);
  audio_system().flushNotifications();  // a change still queued when its object goes is not delivered
  audio_clients().quit(4003);
  audio_system().flushNotifications();
  {
    std::lock_guard lock(heard.mutex);
    ASSERT_EQ(heard.changes.size(), 2u);
    EXPECT_EQ(heard.changes[0], std::make_pair(client, kAudioProcessPropertyIsRunningInput));
    EXPECT_EQ(heard.changes[1], std::make_pair(AudioObjectID{kAudioObjectSystemObject}, kAudioHardwarePropertyProcessObjectList));
    EXPECT_NE(heard.threads[0], std::this_thread::get_id());
  }
  EXPECT_EQ(audio_clients().processObject(4003), kAudioObjectUnknown);
  char name[64];
  EXPECT_EQ(proc_name(4003, name, sizeof name) > 0 && std::string(name) == "Meet", false);
  AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &list, listen, &heard);
}

TEST_F(AudioClientsTest, DeviceRunningSomewhereIsAFlagOfTheDevice) {
  const AudioObjectID mic = audio_system().addDevice({"mic", "Mic", {1}, {}, std::nullopt});
  EXPECT_TRUE(audio_clients().setDeviceRunningSomewhere(mic, true));
  EXPECT_EQ(readFlag(mic, kAudioDevicePropertyDeviceIsRunningSomewhere), 1u);
  EXPECT_FALSE(audio_clients().setDeviceRunningSomewhere(424242, true));
}

}  // namespace
