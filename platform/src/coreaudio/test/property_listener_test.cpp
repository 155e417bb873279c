#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "macsim/coreaudio.h"
#include "macsim/world.h"

namespace {

using macsim::audio_system;

constexpr AudioObjectPropertyAddress kDevices{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                              kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kDefaultInput{kAudioHardwarePropertyDefaultInputDevice,
                                                   kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
constexpr AudioObjectPropertyAddress kEverything{kAudioObjectPropertySelectorWildcard, kAudioObjectPropertyScopeWildcard,
                                                 kAudioObjectPropertyElementWildcard};

struct Seen {
  std::mutex mutex;
  std::vector<AudioObjectPropertySelector> selectors;
  std::vector<std::thread::id> threads;
  std::vector<UInt32> deviceCounts;  // the device list as the listener read it
};

OSStatus record_change(AudioObjectID, UInt32 count, const AudioObjectPropertyAddress* addresses, void* data) {
  auto* seen = static_cast<Seen*>(data);
  // Reading the world from a listener must not deadlock: listeners run outside its lock.
  UInt32 size = 0;
  AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &kDevices, 0, nullptr, &size);
  std::lock_guard lock(seen->mutex);
  for (UInt32 i = 0; i < count; ++i) seen->selectors.push_back(addresses[i].mSelector);
  seen->threads.push_back(std::this_thread::get_id());
  seen->deviceCounts.push_back(size / 4);
  return 0;
}

class AudioListeners : public testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

TEST_F(AudioListeners, DeviceChangesArriveOnTheNotificationThread) {
  Seen seen;
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDevices, record_change, &seen), 0);
  const AudioObjectID mic = audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}});
  audio_system().removeDevice(mic);
  audio_system().flushNotifications();
  {
    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.selectors.size(), 2u);
    EXPECT_EQ(seen.selectors[0], kAudioHardwarePropertyDevices);
    EXPECT_NE(seen.threads[0], std::this_thread::get_id());
  }
  ASSERT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDevices, record_change, &seen), 0);
  audio_system().addDevice({.uid = "late", .inputChannels = {1}});
  audio_system().flushNotifications();
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.selectors.size(), 2u);
}

TEST_F(AudioListeners, ListenersMatchTheirAddressOrWildcards) {
  Seen defaults, everything;
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDefaultInput, record_change, &defaults), 0);
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kEverything, record_change, &everything), 0);
  const AudioObjectID mic = audio_system().addDevice({.uid = "mic", .inputChannels = {1}});
  audio_system().setDefaultInputDevice(mic);
  audio_system().setDefaultInputDevice(mic);  // no change, no notification
  audio_system().flushNotifications();
  EXPECT_EQ(defaults.selectors, (std::vector<AudioObjectPropertySelector>{kAudioHardwarePropertyDefaultInputDevice}));
  EXPECT_EQ(everything.selectors, (std::vector<AudioObjectPropertySelector>{kAudioHardwarePropertyDevices,
                                                                            kAudioHardwarePropertyDefaultInputDevice}));
  EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDefaultInput, record_change, &defaults), 0);
  EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kEverything, record_change, &everything), 0);
  EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kEverything, record_change, &everything),
            kAudioHardwareIllegalOperationError);
}

TEST_F(AudioListeners, ObjectPropertyChangesReachTheObjectsListeners) {
  const AudioObjectPropertyAddress running{macsim::four_char_code("pir?"), kAudioObjectPropertyScopeGlobal, 0};
  const AudioObjectID process = audio_system().addObject(kAudioProcessClassID, {{running, UInt32{0}}});
  Seen seen;
  ASSERT_EQ(AudioObjectAddPropertyListener(process, &running, record_change, &seen), 0);
  audio_system().setProperty(process, running, UInt32{1});
  audio_system().setProperty(process, running, UInt32{1});
  audio_system().flushNotifications();
  EXPECT_EQ(seen.selectors.size(), 1u);
  // An object that goes takes its listeners with it.
  audio_system().removeObject(process);
  EXPECT_EQ(audio_system().counts().listeners, 0u);
  EXPECT_EQ(AudioObjectAddPropertyListener(process, &running, record_change, &seen), kAudioHardwareBadObjectError);
}

TEST_F(AudioListeners, BlocksRunOnTheirQueue) {
  dispatch_queue_t queue = dispatch_queue_create("listener-test", DISPATCH_QUEUE_SERIAL);
  std::atomic<int> calls{0};
  std::atomic<bool> onQueue{false};
  auto block = std::make_shared<const std::function<void(UInt32, const AudioObjectPropertyAddress*)>>(
      [&](UInt32, const AudioObjectPropertyAddress*) {
        onQueue = macsim::current_queue() == queue;
        ++calls;
      });
  ASSERT_EQ(AudioObjectAddPropertyListenerBlock(kAudioObjectSystemObject, &kDevices, queue, block), 0);
  audio_system().addDevice({.uid = "mic", .inputChannels = {1}});
  audio_system().flushNotifications();
  dispatch_sync(queue, [] {});
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onQueue);
  EXPECT_EQ(AudioObjectRemovePropertyListenerBlock(kAudioObjectSystemObject, &kDevices, queue, block), 0);
  dispatch_release(queue);
}

TEST_F(AudioListeners, RemovalWaitsForACallInProgress) {
  struct Slow {
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
  } slow;
  auto listener = [](AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void* data) -> OSStatus {
    auto* s = static_cast<Slow*>(data);
    s->entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s->finished = true;
    return 0;
  };
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDevices, listener, &slow), 0);
  audio_system().addDevice({.uid = "mic", .inputChannels = {1}});
  while (!slow.entered) std::this_thread::yield();
  ASSERT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDevices, listener, &slow), 0);
  EXPECT_TRUE(slow.finished);
}

}  // namespace
