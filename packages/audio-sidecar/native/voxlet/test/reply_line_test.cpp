#include <gtest/gtest.h>

#include "reply_line.h"

namespace voxlet {
namespace {

TEST(ReplyLineTest, KeysAscendAndLineEnds) {
  EXPECT_EQ(encodeReplyLine({{"text", std::string("hi")}, {"ms", 12.5}, {"error", std::string("e")}}),
            "{\"error\":\"e\",\"ms\":12.5,\"text\":\"hi\"}\n");
  EXPECT_EQ(encodeReplyLine({{"os", std::string("v")}, {"available", true}, {"assetInstalled", false}}),
            "{\"assetInstalled\":false,\"available\":true,\"os\":\"v\"}\n");
}

TEST(ReplyLineTest, StringEscaping) {
  struct Case {
    std::string text;
    std::string json;
  };
  for (const Case& c : std::vector<Case>{
           {"a/b", "\"a\\/b\""},
           {"say \"hi\" \\ ok", "\"say \\\"hi\\\" \\\\ ok\""},
           {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
           {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
           {std::string("\0", 1), "\"\\u0000\""},
           {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4\""},
           {"bad \xFF end \xC3", "\"bad \xEF\xBF\xBD end \xEF\xBF\xBD\""},
           {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an encoded surrogate is not UTF-8
           {"", "\"\""},
       }) {
    EXPECT_EQ(encodeReplyLine({{"text", c.text}}), "{\"text\":" + c.json + "}\n") << c.text;
  }
}

TEST(ReplyLineTest, NumbersKeepTheirFraction) {
  struct Case {
    double value;
    const char* json;
  };
  for (Case c : {Case{0.0, "0"}, Case{1.0, "1"}, Case{811.215321, "811.215321"}, Case{0.1, "0.1"}}) {
    EXPECT_EQ(encodeReplyLine({{"ms", c.value}}), std::string("{\"ms\":") + c.json + "}\n");
  }
}

}  // namespace
}  // namespace voxlet
