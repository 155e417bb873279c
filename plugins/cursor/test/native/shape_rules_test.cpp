// The shape rules, the class-name rules and the hash on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "class_name_rules.h"
#include "cursor_shape_rules.h"
#include "image_hash.h"

namespace pointerscope {
namespace {

struct ShapeCase {
  NSSize size;
  NSPoint hotSpot;
  std::string word;
};

TEST(ShapeRules, SizeAndHotSpotDecide) {
  const ShapeCase cases[] = {
      {{32, 32}, {16, 16}, "crosshair"},
      {{4, 20}, {2, 3}, "ibeam"},
      {{32, 32}, {28, 28}, "pointer"},   // rule 2
      {{32, 32}, {2, 16}, "ew-resize"},
      {{32, 32}, {16, 30}, "ns-resize"},
      {{32, 32}, {2, 2}, "nw-resize"},
      {{32, 32}, {30, 2}, "ne-resize"},
      {{32, 32}, {12, 12}, "grab"},
      {{32, 32}, {0, 10}, "pointer"},    // rule 9
      // Strict bounds: hx exactly 0.4 is not in the middle, just above it is.
      {{10, 10}, {4, 5}, "grab"},
      {{100, 100}, {41, 50}, "crosshair"},
      // a exactly 1.5 misses rule 2; just under it takes it.
      {{48, 32}, {40, 28}, "nw-resize"},
      {{47, 32}, {40, 28}, "pointer"},
      // No size: the ratios are not numbers and fail every rule.
      {{0, 0}, {0, 0}, "pointer"},
      {{0, 32}, {5, 16}, "pointer"},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(analyzeCustomCursor(nullptr, c.size, c.hotSpot), c.word)
        << c.size.width << "x" << c.size.height << " hot spot (" << c.hotSpot.x << ", " << c.hotSpot.y << ")";
  }
}

TEST(ShapeRules, RatiosOfAZeroSizeAreNotNumbers) {
  const CursorRatios r = RatiosOf({0, 32}, {5, 16});
  EXPECT_EQ(r.aspect, 0);
  EXPECT_TRUE(std::isnan(r.hotSpotX)) << "not an infinity from dividing by zero";
  EXPECT_EQ(r.hotSpotY, 0.5);
}

TEST(ClassNameRules, DiagonalResizeCursorsByTheirClassName) {
  const std::pair<const char*, const char*> cases[] = {
      {"_NSWindowResizeUpLeftCursor", "nw-resize"},
      {"ReSiZeuPLeFt", "nw-resize"},
      {"NSResizeUpRightCursor", "ne-resize"},
      {"resizeDownLeft", "sw-resize"},
      {"RESIZEDOWNRIGHT", "se-resize"},
      {"ResizeUpDownLeftRight", "nw-resize"},  // the first pair that holds
      {"ResizeNorthCursor", nullptr},
      {"UpLeftCursor", nullptr},
      {"NSCursor", nullptr},
  };
  for (const auto& [name, word] : cases) {
    const auto found = DiagonalResizeTypeForClassName(name);
    if (word)
      EXPECT_EQ(std::string(found.value_or("none")), word) << name;
    else
      EXPECT_FALSE(found) << name;
  }
}

TEST(ImageHash, Djb2PrintedAsEightHexDigits) {
  EXPECT_EQ(PrintedHash(Djb2(nullptr, 0)), "00001505");
  const uint8_t a[] = {'a'};
  EXPECT_EQ(PrintedHash(Djb2(a, 1)), "0002b606");
  const uint8_t high[] = {0xff, 0x80};
  EXPECT_EQ(Djb2(high, 2), (5381u * 33 + 255) * 33 + 128) << "bytes count as unsigned";
  std::vector<uint8_t> many(1000, 0xff);
  EXPECT_EQ(PrintedHash(Djb2(many.data(), many.size())).size(), 8u);
}

}  // namespace
}  // namespace pointerscope
