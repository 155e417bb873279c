#include "system_tap/tap_devices.h"

#include <gtest/gtest.h>
#include <macsim/autorelease.h>
#include <macsim/coreaudio.h>
#include <macsim/faults.h>
#include <macsim/world.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using macsim::audio_system;
using namespace sonalith::system_tap;

constexpr int32_t kCapacity = 256;
const std::string kPrefix = SONALITH_APP_UID_PREFIX;

class TapDevices : public testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    live_before_ = macsim::cf_live_count();
  }
  void TearDown() override {
    brevvo_destroy_system_tap();
    macsim::world().reset();
  }
  // Nothing of the tap layer is left: no object, no description, no CF object, pools closed.
  void expect_nothing_left(size_t devices_of_the_test = 0) {
    EXPECT_EQ(brevvo_system_tap_open(), 0);
    const auto counts = audio_system().counts();
    EXPECT_EQ(counts.devices, devices_of_the_test);
    EXPECT_EQ(counts.aggregates, 0u);
    EXPECT_EQ(counts.taps, 0u);
    EXPECT_EQ(counts.tapDescriptions, 0);
    EXPECT_EQ(macsim::cf_live_count(), live_before_);
    EXPECT_EQ(macsim::AutoreleasePool::depth(), 0);
  }
  long live_before_ = 0;
};

void expect_uid_form(const std::string& uid, const std::string& kind) {
  ASSERT_EQ(uid.size(), kPrefix.size() + kind.size() + 36) << uid;
  EXPECT_EQ(uid.substr(0, kPrefix.size() + kind.size()), kPrefix + kind);
  const std::string uuid = uid.substr(kPrefix.size() + kind.size());
  for (size_t i = 0; i < uuid.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(uuid[i], '-');
    } else {
      EXPECT_TRUE(std::isdigit(uuid[i]) || (uuid[i] >= 'A' && uuid[i] <= 'F')) << uuid;
    }
  }
}

TEST_F(TapDevices, SystemTapIsAPrivateAggregateHoldingTheTap) {
  char uid[kCapacity] = {};
  ASSERT_EQ(brevvo_create_system_tap(uid, kCapacity), 0);
  expect_uid_form(uid, "audio.tap.");
  EXPECT_EQ(brevvo_system_tap_open(), 1);

  const auto taps = audio_system().taps();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].name, "Brevvo echo reference");
  EXPECT_TRUE(taps[0].isPrivate);
  EXPECT_EQ(taps[0].muteBehavior, CATapUnmuted);
  EXPECT_TRUE(taps[0].mixdown && !taps[0].mono && taps[0].exclusive && taps[0].processes.empty());

  const auto aggregates = audio_system().aggregates();
  ASSERT_EQ(aggregates.size(), 1u);
  const auto& device = aggregates[0];
  EXPECT_EQ(device.keys, (std::vector<std::string>{"name", "uid", "private", "stacked", "tapautostart", "taps"}));
  EXPECT_EQ(device.name, "Brevvo System Audio");
  EXPECT_EQ(device.uid, uid);
  EXPECT_EQ(device.isPrivate, true);
  EXPECT_EQ(device.stacked, false);
  EXPECT_EQ(device.tapAutoStart, true);
  ASSERT_EQ(device.taps.size(), 1u);
  EXPECT_EQ(device.taps[0].uid, taps[0].uuid);
  EXPECT_EQ(device.taps[0].drift, true);
  EXPECT_NE(device.uid.substr(device.uid.size() - 36), taps[0].uuid);  // two different UUIDs

  EXPECT_EQ(brevvo_destroy_system_tap(), 0);
  expect_nothing_left();
  EXPECT_EQ(brevvo_destroy_system_tap(), 0);  // nothing open: nothing done
}

TEST_F(TapDevices, OneTapPerProcessOfEitherKind) {
  audio_system().setDefaultInputDevice(audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}}));
  char first[kCapacity] = {};
  char second[kCapacity] = {};
  ASSERT_EQ(brevvo_create_system_tap(first, kCapacity), 0);
  EXPECT_EQ(brevvo_create_system_tap(second, kCapacity), kTapAlreadyOpen);
  EXPECT_EQ(brevvo_create_combined_tap(nullptr, second, kCapacity, nullptr), kTapAlreadyOpen);
  EXPECT_EQ(second[0], '\0');
  ASSERT_EQ(audio_system().aggregates().size(), 1u);
  EXPECT_EQ(audio_system().aggregates()[0].uid, first);
  ASSERT_EQ(brevvo_destroy_system_tap(), 0);
  int32_t channels = 0;
  ASSERT_EQ(brevvo_create_combined_tap(nullptr, second, kCapacity, &channels), 0);
  EXPECT_EQ(brevvo_create_system_tap(first, kCapacity), kTapAlreadyOpen);
}

TEST_F(TapDevices, ABufferThatCannotHoldTheUidIsRefusedBeforeAnythingIsMade) {
  audio_system().setDefaultInputDevice(audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}}));
  const size_t needed = kPrefix.size() + std::string("audio.combined.").size() + 36 + 1;
  char uid[kCapacity] = {};
  int32_t channels = 7;
  EXPECT_EQ(brevvo_create_system_tap(uid, 10), kTapUidDoesNotFit);
  EXPECT_EQ(brevvo_create_system_tap(nullptr, kCapacity), kTapUidDoesNotFit);
  EXPECT_EQ(brevvo_create_system_tap(uid, -1), kTapUidDoesNotFit);
  EXPECT_EQ(brevvo_create_combined_tap(nullptr, uid, 10, &channels), kTapUidDoesNotFit);
  EXPECT_EQ(brevvo_create_combined_tap(nullptr, uid, static_cast<int32_t>(needed - 1), &channels), kTapUidDoesNotFit);
  EXPECT_EQ(brevvo_create_combined_tap(nullptr, nullptr, kCapacity, &channels), kTapUidDoesNotFit);
  EXPECT_EQ(channels, 7);
  EXPECT_EQ(uid[0], '\0');
  EXPECT_EQ(macsim::faults().count("AudioHardwareCreateProcessTap"), 0u);
  expect_nothing_left(1);
  // Exactly the UID and its NUL is enough.
  ASSERT_EQ(brevvo_create_combined_tap(nullptr, uid, static_cast<int32_t>(needed), &channels), 0);
  EXPECT_EQ(std::strlen(uid) + 1, needed);
}

TEST_F(TapDevices, CombinedTapMakesTheMicrophoneTheClockMaster) {
  audio_system().addDevice({.uid = "speakers", .name = "Speakers", .outputChannels = {2}});
  const AudioObjectID mic = audio_system().addDevice({.uid = "usb-mic", .name = "USB Audio Device", .inputChannels = {1, 2}});
  audio_system().setDefaultInputDevice(mic);
  char uid[kCapacity] = {};
  int32_t channels = 0;
  ASSERT_EQ(brevvo_create_combined_tap(nullptr, uid, kCapacity, &channels), 0);
  expect_uid_form(uid, "audio.combined.");
  EXPECT_EQ(channels, 3);
  const auto device = audio_system().aggregates().at(0);
  EXPECT_EQ(device.keys, (std::vector<std::string>{"name", "uid", "private", "stacked", "tapautostart", "master",
                                                   "subdevices", "taps"}));
  EXPECT_EQ(device.name, "Brevvo Capture + System Audio");
  EXPECT_EQ(device.master, "usb-mic");
  ASSERT_EQ(device.subdevices.size(), 1u);
  EXPECT_EQ(device.subdevices[0].uid, "usb-mic");
  EXPECT_EQ(device.subdevices[0].drift, false);
  ASSERT_EQ(device.taps.size(), 1u);
  EXPECT_EQ(device.taps[0].uid, audio_system().taps().at(0).uuid);
  EXPECT_EQ(device.taps[0].drift, true);
  ASSERT_EQ(brevvo_destroy_system_tap(), 0);
  expect_nothing_left(2);
}

struct HintCase {
  const char* hint;
  int32_t status;
  const char* chosen;  // UID of the chosen microphone
};

TEST_F(TapDevices, TheHintChoosesTheMicrophone) {
  audio_system().addDevice({.uid = "nameless", .name = "", .inputChannels = {1}});
  audio_system().addDevice({.uid = "speakers", .name = "USB Speakers", .outputChannels = {2}});
  audio_system().addDevice({.uid = "builtin", .name = "MacBook Pro Microphone", .inputChannels = {1}});
  audio_system().addDevice({.uid = "usb", .name = "USB Audio Device", .inputChannels = {2}});
  audio_system().setDefaultInputDevice(audio_system().devices()[2]);
  const HintCase cases[] = {
      {"usb", 0, "usb"},                      // contained, case ignored; the output-only device is skipped
      {"USB Audio Device 2", 0, "usb"},       // the hint contains the name
      {"macbook", 0, "builtin"},
      {"", 0, "builtin"},                     // empty: the default input
      {"Studio Display", kTapNoMicrophone, nullptr},  // no fallback to the default input
  };
  for (const auto& c : cases) {
    char uid[kCapacity] = {};
    EXPECT_EQ(brevvo_create_combined_tap(c.hint, uid, kCapacity, nullptr), c.status) << c.hint;
    if (c.chosen) {
      ASSERT_EQ(audio_system().aggregates().size(), 1u) << c.hint;
      EXPECT_EQ(audio_system().aggregates()[0].master, c.chosen) << c.hint;
    }
    EXPECT_EQ(brevvo_destroy_system_tap(), 0);
    expect_nothing_left(4);
  }
}

TEST_F(TapDevices, WithoutHintTheDefaultInputMustHaveInputChannels) {
  const AudioObjectID speakers = audio_system().addDevice({.uid = "speakers", .name = "Speakers", .outputChannels = {2}});
  audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}});
  char uid[kCapacity] = {};
  EXPECT_EQ(brevvo_create_combined_tap(nullptr, uid, kCapacity, nullptr), kTapNoMicrophone);  // no default at all
  audio_system().setDefaultInputDevice(speakers);
  EXPECT_EQ(brevvo_create_combined_tap(nullptr, uid, kCapacity, nullptr), kTapNoMicrophone);
  expect_nothing_left(2);
}

TEST_F(TapDevices, ABufferListWhoseCountExceedsItsBytesIsSkipped) {
  audio_system().addDevice({.uid = "liar", .name = "USB Liar", .inputChannels = {1}, .declaredInputBufferCount = 4000});
  audio_system().addDevice({.uid = "usb", .name = "USB Audio Device", .inputChannels = {2}});
  char uid[kCapacity] = {};
  int32_t channels = 0;
  ASSERT_EQ(brevvo_create_combined_tap("usb", uid, kCapacity, &channels), 0);
  EXPECT_EQ(audio_system().aggregates().at(0).master, "usb");
  EXPECT_EQ(channels, 2);
}

TEST_F(TapDevices, FailedQueriesSkipDevicesOrGiveNoMicrophone) {
  audio_system().addDevice({.uid = "first", .name = "USB One", .inputChannels = {1}});
  audio_system().addDevice({.uid = "second", .name = "USB Two", .inputChannels = {1}});
  struct Case {
    const char* fault;
    int times;
    int32_t status;
    const char* chosen;
  };
  const Case cases[] = {
      {"AudioObjectGetPropertyData('lnam')", 1, 0, "second"},
      {"AudioObjectGetPropertyDataSize('slay')", 1, 0, "second"},
      {"AudioObjectGetPropertyData('slay')", 1, 0, "second"},
      {"AudioObjectGetPropertyDataSize('dev#')", 1, kTapNoMicrophone, nullptr},
      {"AudioObjectGetPropertyData('dev#')", 1, kTapNoMicrophone, nullptr},
      {"AudioObjectGetPropertyData('uid ')", 1, kTapNoMicrophone, nullptr},
  };
  for (const auto& c : cases) {
    macsim::faults().clearAll();
    macsim::faults().set(c.fault, macsim::Fault::status(kAudioHardwareUnspecifiedError).times(c.times));
    char uid[kCapacity] = {};
    EXPECT_EQ(brevvo_create_combined_tap("usb", uid, kCapacity, nullptr), c.status) << c.fault;
    if (c.chosen) {
      EXPECT_EQ(audio_system().aggregates().at(0).master, c.chosen) << c.fault;
    }
    EXPECT_EQ(brevvo_destroy_system_tap(), 0);
    expect_nothing_left(2);
  }
}

TEST_F(TapDevices, CoreAudioFailuresAreReturnedAndUndone) {
  audio_system().setDefaultInputDevice(audio_system().addDevice({.uid = "mic", .name = "Mic", .inputChannels = {1}}));
  for (const char* call : {"AudioHardwareCreateProcessTap", "AudioHardwareCreateAggregateDevice"}) {
    for (bool combined : {false, true}) {
      macsim::faults().set(call, macsim::Fault::status(-50).times(1));
      char uid[kCapacity] = {};
      const int32_t status = combined ? brevvo_create_combined_tap(nullptr, uid, kCapacity, nullptr)
                                      : brevvo_create_system_tap(uid, kCapacity);
      EXPECT_EQ(status, -50) << call;
      EXPECT_EQ(uid[0], '\0');
      expect_nothing_left(1);
    }
  }
}

TEST_F(TapDevices, DestructionReportsFailuresAndTriesAgainLater) {
  char uid[kCapacity] = {};
  ASSERT_EQ(brevvo_create_system_tap(uid, kCapacity), 0);
  macsim::faults().set("AudioHardwareDestroyAggregateDevice", macsim::Fault::status(kAudioHardwareNotRunningError).times(1));
  EXPECT_EQ(brevvo_destroy_system_tap(), kAudioHardwareNotRunningError);
  // The device still exists, so the tap still reads as open and keeps its process tap.
  EXPECT_EQ(brevvo_system_tap_open(), 1);
  EXPECT_EQ(audio_system().counts().taps, 1u);
  EXPECT_EQ(brevvo_destroy_system_tap(), 0);
  expect_nothing_left();

  ASSERT_EQ(brevvo_create_system_tap(uid, kCapacity), 0);
  macsim::faults().set("AudioHardwareDestroyProcessTap", macsim::Fault::status(kAudioHardwareNotRunningError).times(1));
  EXPECT_EQ(brevvo_destroy_system_tap(), kAudioHardwareNotRunningError);
  EXPECT_EQ(brevvo_system_tap_open(), 0);
  EXPECT_EQ(audio_system().counts().taps, 1u);
  // The next creation removes the tap left behind instead of losing track of it.
  ASSERT_EQ(brevvo_create_system_tap(uid, kCapacity), 0);
  EXPECT_EQ(audio_system().counts().taps, 1u);
  EXPECT_EQ(brevvo_destroy_system_tap(), 0);
  expect_nothing_left();
}

TEST_F(TapDevices, ObjectsThatVanishedAreForgottenSoTheTapCanOpenAgain) {
  char uid[kCapacity] = {};
  ASSERT_EQ(brevvo_create_system_tap(uid, kCapacity), 0);
  // The audio system lost both objects behind the library's back (a restart of the audio server).
  for (const auto& device : audio_system().aggregates()) audio_system().removeObject(device.id);
  for (const auto& tap : audio_system().taps()) audio_system().removeObject(tap.id);
  EXPECT_EQ(brevvo_destroy_system_tap(), kAudioHardwareBadObjectError);
  EXPECT_EQ(brevvo_system_tap_open(), 0);
  ASSERT_EQ(brevvo_create_system_tap(uid, kCapacity), 0);
  EXPECT_EQ(brevvo_destroy_system_tap(), 0);
  expect_nothing_left();
}

TEST_F(TapDevices, ConcurrentCreationsGiveOneDevice) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> ready{0};
    std::atomic<int> opened{0};
    std::atomic<int> already{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        char uid[kCapacity] = {};
        const int32_t status = brevvo_create_system_tap(uid, kCapacity);
        if (status == 0) ++opened;
        if (status == kTapAlreadyOpen) ++already;
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(opened, 1) << "round " << round;
    ASSERT_EQ(already, kThreads - 1);
    ASSERT_EQ(audio_system().counts().aggregates, 1u);
    ASSERT_EQ(audio_system().counts().taps, 1u);
    ASSERT_EQ(brevvo_destroy_system_tap(), 0);
  }
  expect_nothing_left();
}

}  // namespace
