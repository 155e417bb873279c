#include "system_tap/device_choice.h"

#include <gtest/gtest.h>
#include <macsim/world.h>

namespace {

using macsim::audio_system;
using sonalith::system_tap::input_channel_count;
using sonalith::system_tap::name_matches_hint;

TEST(DeviceChoice, NamesAndHintsContainOneAnotherCaseIgnored) {
  struct Case {
    const char* name;
    const char* hint;
    bool matches;
  };
  const Case cases[] = {
      {"USB Audio Device", "usb", true},
      {"USB Audio Device", "USB Audio Device 2", true},
      {"USB Audio Device", "audio DEVICE", true},
      {"Ärger Mikrofon", "ärger", true},
      {"USB Audio Device", "Studio", false},
      {"", "usb", false},  // an empty name would be contained in every hint
      {"USB Audio Device", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(name_matches_hint(c.name, c.hint), c.matches) << c.name << " / " << c.hint;
}

TEST(DeviceChoice, InputChannelsAreSummedOverBuffers) {
  macsim::world().reset();
  struct Case {
    std::vector<UInt32> buffers;
    std::optional<UInt32> declared;
    std::optional<uint32_t> channels;
  };
  const Case cases[] = {
      {{1, 2}, std::nullopt, 3u},
      {{2}, std::nullopt, 2u},
      {{}, std::nullopt, 0u},
      {{0, 0}, std::nullopt, 0u},
      {{1}, 2u, std::nullopt},  // claims a buffer it does not hold
      {{1, 1}, 1u, 1u},         // claims fewer: only those are read
  };
  for (const auto& c : cases) {
    const AudioObjectID device = audio_system().addDevice(
        {.uid = "d", .name = "D", .inputChannels = c.buffers, .declaredInputBufferCount = c.declared});
    EXPECT_EQ(input_channel_count(device), c.channels);
  }
  EXPECT_EQ(input_channel_count(4242), std::nullopt);
  macsim::world().reset();
}

}  // namespace
