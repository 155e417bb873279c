#include "capture_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framepump_state.h"

namespace {

struct SizeCase {
  int32_t nativeWidth, nativeHeight, optionWidth, optionHeight;
  CaptureSize expected;
};

TEST(CaptureSize, SizeRule) {
  const SizeCase table[] = {
      {800, 600, 1280, 720, {960, 720}},     // doubled to 1600 x 1200, fitted with 0.6
      {1440, 900, 1280, 720, {1152, 720}},   // fitted with 0.8, ratio 1.125 keeps it
      {101, 51, 1280, 720, {202, 102}},      // doubled
      {1920, 1080, 1920, 1080, {1920, 1080}},
      {3840, 2160, 1920, 1080, {1920, 1080}},
      {1000, 2000, 1280, 720, {360, 720}},
      {1, 1, 1280, 720, {2, 2}},             // at least 2, even
      {1501, 701, 1280, 720, {1280, 598}},   // odd results are made even
      {800, 600, 0, -5, {1440, 1080}},       // out-of-range limits fall back to 1920 x 1080
      {800, 600, 2001, 720, {960, 720}},
  };
  for (const auto& c : table)
    EXPECT_EQ(capture_size_for(c.nativeWidth, c.nativeHeight, c.optionWidth, c.optionHeight), c.expected)
        << c.nativeWidth << "x" << c.nativeHeight << " in " << c.optionWidth << "x" << c.optionHeight;
}

TEST(CaptureSize, FallbackSizeIsTheOptionsMadeEven) {
  EXPECT_EQ(even_capture_size(333, 221), (CaptureSize{332, 220}));
  EXPECT_EQ(even_capture_size(5200, 5100), (CaptureSize{5200, 5100}));
  EXPECT_EQ(even_capture_size(-5, 3), (CaptureSize{2, 2}));
}

TEST(CaptureSize, FrameInterval) {
  EXPECT_EQ(frame_interval_ns(60), 16666666u);
  EXPECT_EQ(frame_interval_ns(30), 33333333u);
  EXPECT_EQ(frame_interval_ns(1), 1000000000u);
  // No usable interval: the timer fires only at start.
  EXPECT_EQ(frame_interval_ns(0), kNoRepeat);
  EXPECT_EQ(frame_interval_ns(-30), kNoRepeat);
}

TEST(CaptureSize, ConversionsAreDefinedForAnyDouble) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(round_to_int32(2.5), 3);
  EXPECT_EQ(round_to_int32(-2.5), -3);
  EXPECT_EQ(round_to_int32(std::nan("")), 0);
  EXPECT_EQ(round_to_int32(inf), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(round_to_int32(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(truncate_to_int32(1919.9), 1919);
  EXPECT_EQ(truncate_to_int32(-inf), std::numeric_limits<int32_t>::min());
  // Saturated native sizes still give a valid capture size.
  EXPECT_EQ(capture_size_for(std::numeric_limits<int32_t>::max(), 100, 1280, 720), (CaptureSize{1280, 2}));
}

TEST(DebugSwitch, ValuesThatEnableLines) {
  const std::pair<const char*, bool> table[] = {
      {"1", true},   {"Y", true},    {"y", true},   {"yes", true}, {"On", true},  {"ON", true},
      {"true", true}, {"TrUe", true}, {"0", false},  {"off", false}, {"", false},  {nullptr, false},
      {"no", false}, {"onward", false},
  };
  for (auto [value, enabled] : table) EXPECT_EQ(debug_value_enables(value), enabled) << (value ? value : "(unset)");
}

}  // namespace
