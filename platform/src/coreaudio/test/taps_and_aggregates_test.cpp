#include <gtest/gtest.h>

#include "macsim/coreaudio.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

using macsim::audio_system;
using macsim::CFRef;

class TapsAndAggregates : public testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

CATapDescription* echo_reference_description(CFUUIDRef uuid) {
  CATapDescription* description = CATapDescription::initStereoGlobalTapButExcludeProcesses({});
  description->setName("Echo reference");
  description->setUUID(uuid);
  description->setPrivate(true);
  description->setMuteBehavior(CATapUnmuted);
  return description;
}

CFRef<CFDictionaryRef> entry(const char* uid, bool drift) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, uid, kCFStringEncodingUTF8));
  const CFTypeRef keys[] = {CFSTR("uid"), CFSTR("drift")};
  const CFTypeRef values[] = {text.get(), drift ? kCFBooleanTrue : kCFBooleanFalse};
  return CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks));
}

CFRef<CFArrayRef> one(CFTypeRef value) { return CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, &value, 1, &kCFTypeArrayCallBacks)); }

TEST_F(TapsAndAggregates, ATapRecordsItsDescription) {
  const long liveBefore = macsim::cf_live_count();
  {
    CFRef<CFUUIDRef> uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
    CATapDescription* description = echo_reference_description(uuid.get());
    EXPECT_EQ(CATapDescription::liveCount(), 1);
    AudioObjectID tap = 0;
    ASSERT_EQ(AudioHardwareCreateProcessTap(description, &tap), 0);
    // A second tap with the same UUID is refused.
    AudioObjectID again = 0;
    EXPECT_EQ(AudioHardwareCreateProcessTap(description, &again), kAudioHardwareIllegalOperationError);
    description->release();
    EXPECT_EQ(CATapDescription::liveCount(), 0);

    const auto taps = audio_system().taps();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].id, tap);
    EXPECT_EQ(taps[0].name, "Echo reference");
    CFRef<CFStringRef> uuidText = CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid.get()));
    EXPECT_EQ(taps[0].uuid, macsim::cf_string(uuidText.get()));
    EXPECT_TRUE(taps[0].isPrivate);
    EXPECT_TRUE(taps[0].mixdown);
    EXPECT_FALSE(taps[0].mono);
    EXPECT_TRUE(taps[0].exclusive);
    EXPECT_TRUE(taps[0].processes.empty());

    EXPECT_EQ(AudioHardwareDestroyAggregateDevice(tap), kAudioHardwareBadObjectError);
    EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), 0);
    EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), kAudioHardwareBadObjectError);
    EXPECT_EQ(audio_system().counts().taps, 0u);
  }
  EXPECT_EQ(macsim::cf_live_count(), liveBefore);
}

TEST_F(TapsAndAggregates, AnAggregateKeepsItsDescriptionInOrderAndJoinsTheDevices) {
  const AudioObjectID mic = audio_system().addDevice({.uid = "mic-uid", .name = "Mic", .inputChannels = {1, 2}});
  CFRef<CFUUIDRef> uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
  CFRef<CFStringRef> uuidText = CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid.get()));
  CATapDescription* description = echo_reference_description(uuid.get());
  AudioObjectID tap = 0;
  ASSERT_EQ(AudioHardwareCreateProcessTap(description, &tap), 0);
  description->release();

  auto subdevices = one(entry("mic-uid", false).get());
  auto taps = one(entry(macsim::cf_string(uuidText.get()).c_str(), true).get());
  const CFTypeRef keys[] = {CFSTR("name"), CFSTR("uid"), CFSTR("private"), CFSTR("stacked"), CFSTR("tapautostart"),
                            CFSTR("master"), CFSTR("subdevices"), CFSTR("taps")};
  const CFTypeRef values[] = {CFSTR("Combined"), CFSTR("agg-uid"), kCFBooleanTrue, kCFBooleanFalse, kCFBooleanTrue,
                              CFSTR("mic-uid"), subdevices.get(), taps.get()};
  auto dictionary = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(
      nullptr, keys, values, 8, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  AudioObjectID aggregate = 0;
  ASSERT_EQ(AudioHardwareCreateAggregateDevice(dictionary.get(), &aggregate), 0);
  AudioObjectID duplicate = 0;
  EXPECT_EQ(AudioHardwareCreateAggregateDevice(dictionary.get(), &duplicate), kAudioHardwareIllegalOperationError);

  const auto records = audio_system().aggregates();
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r.keys, (std::vector<std::string>{"name", "uid", "private", "stacked", "tapautostart", "master",
                                              "subdevices", "taps"}));
  EXPECT_EQ(r.name, "Combined");
  EXPECT_EQ(r.uid, "agg-uid");
  EXPECT_EQ(r.isPrivate, true);
  EXPECT_EQ(r.stacked, false);
  EXPECT_EQ(r.tapAutoStart, true);
  EXPECT_EQ(r.master, "mic-uid");
  ASSERT_EQ(r.subdevices.size(), 1u);
  EXPECT_EQ(r.subdevices[0].uid, "mic-uid");
  EXPECT_EQ(r.subdevices[0].drift, false);
  ASSERT_EQ(r.taps.size(), 1u);
  EXPECT_EQ(r.taps[0].drift, true);

  EXPECT_EQ(audio_system().devices(), (std::vector<AudioObjectID>{mic, aggregate}));
  // The microphone's buffers, then the tap's stereo buffer.
  const AudioObjectPropertyAddress inputs{kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeInput, 0};
  auto config = audio_system().property(aggregate, inputs);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(std::get<std::vector<uint8_t>>(*config).size(), 8u + 3 * 16u);

  EXPECT_EQ(AudioHardwareDestroyProcessTap(aggregate), kAudioHardwareBadObjectError);
  EXPECT_EQ(AudioHardwareDestroyAggregateDevice(aggregate), 0);
  EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), 0);
  EXPECT_EQ(audio_system().counts().objects, 1u);  // the microphone
}

TEST_F(TapsAndAggregates, AnAggregateNeedsAUid) {
  const CFTypeRef keys[] = {CFSTR("name")};
  const CFTypeRef values[] = {CFSTR("No UID")};
  auto dictionary = CFRef<CFDictionaryRef>::adopt(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  AudioObjectID aggregate = 0;
  EXPECT_EQ(AudioHardwareCreateAggregateDevice(dictionary.get(), &aggregate), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(AudioHardwareCreateAggregateDevice(nullptr, &aggregate), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(audio_system().counts().aggregates, 0u);
}

TEST_F(TapsAndAggregates, CreationAndDestructionFailByName) {
  const struct {
    const char* name;
  } calls[] = {{"AudioHardwareCreateProcessTap"}, {"AudioHardwareDestroyProcessTap"}};
  for (const auto& call : calls) macsim::faults().set(call.name, macsim::Fault::status(-66).times(1));
  CATapDescription* description = CATapDescription::initStereoGlobalTapButExcludeProcesses({});
  AudioObjectID tap = 0;
  EXPECT_EQ(AudioHardwareCreateProcessTap(description, &tap), -66);
  ASSERT_EQ(AudioHardwareCreateProcessTap(description, &tap), 0);
  EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), -66);
  EXPECT_EQ(audio_system().counts().taps, 1u);
  EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), 0);
  description->release();
}

}  // namespace
