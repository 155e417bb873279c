#include "system_tap/system_tap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "system_tap/uid_text.h"

namespace {

using namespace sonalith::system_tap;
using Kind = TapError::Kind;

TEST(SystemTap, StatusesMapByNumberOnly) {
  struct Case {
    int32_t status;
    bool combined;
    TapError error;
  };
  const Case cases[] = {
      {-3, false, {Kind::AlreadyOpen}},         {-1, false, {Kind::Unsupported}},
      {-2, false, {Kind::CoreAudio, -2}},       {-4, false, {Kind::CoreAudio, -4}},
      {-4, true, {Kind::NoMicrophone}},         {-3, true, {Kind::AlreadyOpen}},
      {-2, true, {Kind::CoreAudio, -2}},        {2003332927, true, {Kind::CoreAudio, 2003332927}},
  };
  for (const auto& c : cases) EXPECT_EQ(tap_error_from_status(c.status, c.combined), c.error) << c.status;
}

TEST(SystemTap, CreateThrowsSentencesAndCombinedThePrintedForm) {
  EXPECT_EQ(create_error_message({Kind::Unsupported}), "system audio capture needs macOS 14.4 or newer");
  EXPECT_EQ(create_error_message({Kind::AlreadyOpen}), "a system audio tap is already open");
  EXPECT_EQ(create_error_message({Kind::CoreAudio, -2}), "core audio refused the tap: -2");
  EXPECT_EQ(printed_form({Kind::Unsupported}), "Unsupported");
  EXPECT_EQ(printed_form({Kind::AlreadyOpen}), "AlreadyOpen");
  EXPECT_EQ(printed_form({Kind::NoMicrophone}), "NoMicrophone");
  EXPECT_EQ(printed_form({Kind::CoreAudio, -2}), "CoreAudio(-2)");
  EXPECT_EQ(printed_form({Kind::CoreAudio, 1852797029}), "CoreAudio(1852797029)");
}

TEST(SystemTap, UidTextStopsAtTheFirstNulAndReplacesIllFormedBytes) {
  UidBuffer buffer{};
  std::memcpy(buffer.data(), "com.x.audio.tap.A\0junk", 22);
  EXPECT_EQ(uid_from_buffer(buffer), "com.x.audio.tap.A");
  buffer.fill('a');  // no NUL at all: all 256 bytes
  EXPECT_EQ(uid_from_buffer(buffer), std::string(256, 'a'));

  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xE2\x82", fffd},                          // a truncated sequence is one replacement
      {"\xC0\xAF", fffd + fffd},                   // overlong: each byte
      {"\xED\xA0\x80", fffd + fffd + fffd},        // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},    // outside the BMP
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\xE2\x82x", fffd + "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_with_replacements(c.bytes), c.text) << c.bytes;
}

}  // namespace
