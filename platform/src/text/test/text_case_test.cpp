#include "macsim/text_case.h"

#include <gtest/gtest.h>

namespace {

using macsim::text::contains_ignoring_case;
using macsim::text::fold_case;
using macsim::text::lowercase;

TEST(TextCase, LowercaseIsLocaleIndependent) {
  EXPECT_EQ(lowercase("USB Audio Device"), "usb audio device");
  // The root locale maps I to i; a Turkish locale would give dotless ı.
  EXPECT_EQ(lowercase("ITUNES"), "itunes");
  EXPECT_EQ(lowercase("ÉCOUTE"), "écoute");
  EXPECT_EQ(lowercase(""), "");
}

TEST(TextCase, FoldingUsesFullMappings) {
  EXPECT_EQ(fold_case("Straße"), fold_case("STRASSE"));
  EXPECT_EQ(fold_case("ΣΊΣΥΦΟΣ"), fold_case("σίσυφος"));
}

TEST(TextCase, InvalidUtf8ReadsAsReplacementCharacter) {
  EXPECT_EQ(lowercase(std::string_view("A\xff", 2)), "a\xEF\xBF\xBD");
}

TEST(TextCase, ContainmentIgnoresCase) {
  struct Case {
    const char* text;
    const char* part;
    bool contained;
  };
  const Case cases[] = {
      {"USB Audio Device", "usb", true},
      {"USB Audio Device", "AUDIO dev", true},
      {"usb", "USB Audio Device", false},
      {"MacBook Pro Microphone", "macbook pro microphone", true},
      {"Grosse Trommel", "GROßE", true},
      {"USB Audio Device", "", false},
      {"", "", false},
      {"", "usb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_ignoring_case(c.text, c.part), c.contained) << c.text << " / " << c.part;
}

}  // namespace
