#include "frame_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(StreamCaptureSize, ScalesIntoTheLimitsEvenAndAtLeastTwo) {
  struct Case {
    int32_t nw, nh, maxW, maxH;
    StreamCaptureSize expected;
  };
  const Case cases[] = {
      {3000, 2000, 1920, 1080, {1620, 1080}},
      {1001, 601, 0, 0, {1000, 600}},
      {2560, 1440, 1280, 0, {1280, 720}},
      {2560, 1440, 0, 0, {2560, 1440}},
      {1002, 600, 0, 0, {1002, 600}},
      {1, 1, 0, 0, {2, 2}},
      {0, 600, 0, 0, {0, 0}},
      {800, -1, 0, 0, {0, 0}},
      {800, 600, -5, -5, {800, 600}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stream_capture_size(c.nw, c.nh, c.maxW, c.maxH), c.expected) << c.nw << "x" << c.nh;
}

TEST(StreamCaptureSize, RoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(round_to_int32(1001.5), 1002);
  EXPECT_EQ(round_to_int32(600.4), 600);
  EXPECT_EQ(round_to_int32(std::nan("")), 0);
  EXPECT_EQ(round_to_int32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(round_to_int32(-1e300), std::numeric_limits<int32_t>::min());
}

TEST(FrameRate, BoundedToTheAcceptedRange) {
  EXPECT_EQ(bounded_frame_rate(0), 1);
  EXPECT_EQ(bounded_frame_rate(-3), 1);
  EXPECT_EQ(bounded_frame_rate(30), 30);
  EXPECT_EQ(bounded_frame_rate(1000), 119);
}

TEST(FrameRect, ContentRectTimesScale) {
  struct Case {
    CGRect rect;
    double scale;
    uint64_t x, y, w, h;
  };
  const Case cases[] = {
      {CGRectMake(0, 0, 800, 600), 2, 0, 0, 1600, 1200},
      {CGRectMake(3, 5, 641, 481), 1, 3, 5, 640, 480},
      {CGRectMake(0.2, 0.2, 0.6, 1.2), 1, 0, 0, 2, 2},
      {CGRectMake(-4, -8, 10, 10), 1, 0, 0, 10, 10},
      {CGRectMake(std::nan(""), 1e300, 1e300, -5), 1, 0, std::numeric_limits<uint64_t>::max(), 2147483646, 2},
  };
  for (const auto& c : cases) {
    const auto r = frame_rect_for(c.rect, c.scale);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
  }
}

TEST(FrameRect, FitsOnlyInsideBothPlanes) {
  const PlaneGeometry planes{644, 486, 704, 322, 243, 704};
  struct Case {
    FrameRect rect;
    bool fits;
  };
  const Case cases[] = {
      {{3, 5, 640, 480}, true},
      {{0, 0, 644, 486}, true},
      {{4, 0, 642, 484}, false},   // one column past the luma plane
      {{0, 6, 644, 482}, false},   // rows past the luma plane
      {{std::numeric_limits<uint64_t>::max(), 0, 2, 2}, false},
      {{2, 2, std::numeric_limits<uint64_t>::max() - 1, 2}, false},
      {{0, std::numeric_limits<uint64_t>::max(), 2, 2}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_rect_fits(c.rect, planes), c.fits) << c.rect.x << "," << c.rect.y;
}

TEST(PackedNv12, SizeIncludesHalfHeightChroma) {
  EXPECT_EQ(packed_nv12_size(1600, 1200), 2880000u);
  EXPECT_EQ(packed_nv12_size(3, 3), 9u + 4 * 2);
  EXPECT_FALSE(packed_nv12_size(std::numeric_limits<uint64_t>::max(), 3).has_value());
}

// Rows come from the frame's place in each plane: luma at (x, y), chroma from row y / 2 and byte x & ~1.
TEST(PackedNv12, CopiesTheVisibleRowsOfBothPlanes) {
  const size_t stride = 16;
  std::vector<uint8_t> luma(stride * 10), chroma(stride * 5);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = static_cast<uint8_t>(200 + i);
  const FrameData frame{luma.data(), stride, chroma.data(), stride, 3, 5, 4, 2};
  std::vector<uint8_t> out(*packed_nv12_size(4, 2));
  pack_nv12(frame, out.data());
  const std::vector<uint8_t> expected = {83, 84, 85, 86, 99, 100, 101, 102,  // rows 5 and 6 from column 3
                                         234, 235, 236, 237};                 // chroma row 2 from byte 2
  EXPECT_EQ(out, expected);
}

}  // namespace
