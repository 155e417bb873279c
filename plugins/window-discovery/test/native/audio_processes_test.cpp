#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio_processes.h"
#include "macsim/coreaudio_processes.h"
#include "macsim/faults.h"
#include "macsim/runloop.h"
#include "macsim/world.h"
#include "recording_channel.h"

namespace panescout {
namespace {

using macsim::audio_clients;
using macsim::audio_system;

void Settle() {
  // Listener calls on the notification thread, then the process-list step on the main queue, then
  // the emissions it makes.
  audio_system().flushNotifications();
  macsim::RunLoop::runUntilIdle(kCFRunLoopDefaultMode);
  audio_system().flushNotifications();
}

class AudioProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopWatchingAudioProcessesImpl();
    StopAudioProcessFlood();
    Settle();
    macsim::world().reset();
    baselineListeners = audio_system().counts().listeners;
    channel = std::make_shared<RecordingChannel<AudioProcessEvent>>();
  }
  void TearDown() override {
    StopWatchingAudioProcessesImpl();
    StopAudioProcessFlood();
    Settle();
  }
  std::shared_ptr<RecordingChannel<AudioProcessEvent>> channel;
  size_t baselineListeners = 0;
};

TEST_F(AudioProcessesTest, ScanListsOtherProcessesRunningAudioInListOrder) {
  audio_clients().start({5001, "Music", 1, false, true});
  audio_clients().start({5002, "Zoom", 1, true, true});
  audio_clients().start({5003, "Idle", 1, false, false});
  audio_clients().start({getpid(), "self", 1, true, true});
  audio_clients().start({5004, "Child recorder", getpid(), true, false});
  const auto processes = GetExternalRunningAudioPIDsImpl();
  ASSERT_EQ(processes.size(), 3u);
  EXPECT_EQ(processes[0].pid, 5001);
  EXPECT_EQ(processes[0].name, "Music");
  EXPECT_FALSE(processes[0].capturing) << "plays only";
  EXPECT_EQ(processes[1].pid, 5002);
  EXPECT_TRUE(processes[1].capturing);
  EXPECT_EQ(processes[2].pid, 5004);
  EXPECT_FALSE(processes[2].capturing) << "a child of this process never counts as capturing";
}

TEST_F(AudioProcessesTest, ScanFailuresSkipOrDefault) {
  audio_clients().start({5001, "Music", 1, true, true});
  macsim::faults().set("proc_name", macsim::Fault::null());
  auto processes = GetExternalRunningAudioPIDsImpl();
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0].name, "");
  macsim::faults().set("AudioObjectGetPropertyData('piri')", macsim::Fault::status(kAudioHardwareBadObjectError));
  processes = GetExternalRunningAudioPIDsImpl();
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_FALSE(processes[0].capturing);
  macsim::faults().set("AudioObjectGetPropertyData('ppid')", macsim::Fault::status(kAudioHardwareBadObjectError));
  EXPECT_TRUE(GetExternalRunningAudioPIDsImpl().empty());
  macsim::faults().set("AudioObjectGetPropertyDataSize", macsim::Fault::status(kAudioHardwareUnspecifiedError));
  EXPECT_TRUE(GetExternalRunningAudioPIDsImpl().empty());
}

TEST_F(AudioProcessesTest, WatchSendsAFullRescanPerChangeAndNothingAtTheStart) {
  audio_clients().start({5001, "Music", 1, false, false});
  WatchAudioProcessesImpl(channel);
  Settle();
  EXPECT_TRUE(channel->events().empty());
  audio_clients().setRunning(5001, false, true);
  Settle();
  audio_clients().start({5002, "Zoom", 1, true, false});  // a new process object
  Settle();
  auto events = channel->events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].processes.size(), 1u);
  EXPECT_EQ(events.back().processes.size(), 2u);
  EXPECT_TRUE(events.back().processes[1].capturing);
  const size_t before = channel->events().size();
  audio_clients().setRunning(5002, false, false);
  Settle();
  EXPECT_GT(channel->events().size(), before) << "the new object got its running listeners";
}

TEST_F(AudioProcessesTest, ProcessObjectsThatGoAwayLeaveTheListenerSet) {
  audio_clients().start({5001, "Music", 1, false, true});
  audio_clients().start({5002, "Zoom", 1, true, false});
  WatchAudioProcessesImpl(channel);
  EXPECT_EQ(AudioProcessListenerCount(), 2u);
  audio_clients().quit(5001);
  Settle();
  EXPECT_EQ(AudioProcessListenerCount(), 1u);
}

TEST_F(AudioProcessesTest, DefaultInputChangesMoveTheRunningSomewhereListener) {
  const AudioObjectID builtIn = audio_system().addDevice({"builtin", "Built-in", {1}, {}, std::nullopt});
  const AudioObjectID usb = audio_system().addDevice({"usb", "USB", {1}, {}, std::nullopt});
  audio_system().setDefaultInputDevice(builtIn);
  WatchAudioProcessesImpl(channel);
  EXPECT_EQ(WatchedInputDevice(), builtIn);
  audio_system().setDefaultInputDevice(usb);
  Settle();
  EXPECT_EQ(WatchedInputDevice(), usb);
  ASSERT_EQ(channel->events().size(), 1u);
  audio_clients().setDeviceRunningSomewhere(builtIn, true);
  Settle();
  EXPECT_EQ(channel->events().size(), 1u) << "the old device is no longer listened to";
  audio_clients().setDeviceRunningSomewhere(usb, true);
  Settle();
  EXPECT_EQ(channel->events().size(), 2u);
}

TEST_F(AudioProcessesTest, StopRemovesEveryListenerAndClosesTheChannel) {
  const AudioObjectID mic = audio_system().addDevice({"mic", "Mic", {1}, {}, std::nullopt});
  audio_system().setDefaultInputDevice(mic);
  audio_clients().start({5001, "Music", 1, false, true});
  WatchAudioProcessesImpl(channel);
  EXPECT_GT(audio_system().counts().listeners, baselineListeners);
  StopWatchingAudioProcessesImpl();
  StopWatchingAudioProcessesImpl();
  EXPECT_EQ(audio_system().counts().listeners, baselineListeners);
  EXPECT_TRUE(channel->closed());
  EXPECT_FALSE(AudioProcessWatchActive());
  EmitAudioProcessBurst(3);
  EXPECT_TRUE(channel->events().empty());
}

TEST_F(AudioProcessesTest, RestartingReplacesTheChannel) {
  WatchAudioProcessesImpl(channel);
  auto next = std::make_shared<RecordingChannel<AudioProcessEvent>>();
  WatchAudioProcessesImpl(next);
  EXPECT_TRUE(channel->closed());
  EmitAudioProcessBurst(2);
  EXPECT_EQ(next->events().size(), 2u);
  EXPECT_TRUE(channel->events().empty());
}

TEST_F(AudioProcessesTest, BurstsEmitTheirCount) {
  WatchAudioProcessesImpl(channel);
  struct Case {
    int32_t count;
    size_t emitted;
  } cases[] = {{0, 0}, {-3, 0}, {5, 5}};
  for (const auto& c : cases) {
    const size_t before = channel->events().size();
    EmitAudioProcessBurst(c.count);
    EXPECT_EQ(channel->events().size() - before, c.emitted) << c.count;
  }
}

TEST_F(AudioProcessesTest, FloodKeepsItsBacklogBoundedAndStopsOnRequest) {
  WatchAudioProcessesImpl(channel);  // the recorder never delivers: every event stays in flight
  StartAudioProcessFlood(60'000);
  StartAudioProcessFlood(1);  // a second flood changes nothing
  EXPECT_TRUE(AudioProcessFloodRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const size_t emitted = channel->events().size();
  EXPECT_GT(emitted, 0u);
  EXPECT_LE(emitted, 256u);
  StopAudioProcessFlood();
  EXPECT_FALSE(AudioProcessFloodRunning());
}

TEST_F(AudioProcessesTest, FloodOfZeroDurationEmitsNothing) {
  WatchAudioProcessesImpl(channel);
  StartAudioProcessFlood(0);
  while (AudioProcessFloodRunning()) std::this_thread::yield();
  EXPECT_TRUE(channel->events().empty());
}

TEST_F(AudioProcessesTest, StartsAndStopsRacingDefaultInputChangesLeaveNoListener) {
  const AudioObjectID a = audio_system().addDevice({"a", "A", {1}, {}, std::nullopt});
  const AudioObjectID b = audio_system().addDevice({"b", "B", {1}, {}, std::nullopt});
  std::atomic<bool> done{false};
  std::thread switcher([&] {
    for (int i = 0; !done; ++i) audio_system().setDefaultInputDevice(i % 2 ? a : b);
  });
  std::thread flood([&] {
    while (!done) EmitAudioProcessChange();
  });
  for (int i = 0; i < 200; ++i) {
    WatchAudioProcessesImpl(std::make_shared<RecordingChannel<AudioProcessEvent>>());
    StopWatchingAudioProcessesImpl();
  }
  done = true;
  switcher.join();
  flood.join();
  Settle();
  EXPECT_EQ(audio_system().counts().listeners, baselineListeners);
}

}  // namespace
}  // namespace panescout
