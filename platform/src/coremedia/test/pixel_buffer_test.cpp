#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "macsim/coremedia.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace {

class PixelBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

struct BufferRef {
  CVPixelBufferRef ref = nullptr;
  ~BufferRef() { CVPixelBufferRelease(ref); }
};

TEST_F(PixelBufferTest, PlanesHavePaddedRowsAndHalfSizeChroma) {
  BufferRef b;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 642, 482, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &b.ref),
            kCVReturnSuccess);
  EXPECT_EQ(CVPixelBufferGetPlaneCount(b.ref), 2u);
  EXPECT_EQ(CVPixelBufferGetWidthOfPlane(b.ref, 0), 642u);
  EXPECT_EQ(CVPixelBufferGetHeightOfPlane(b.ref, 0), 482u);
  EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(b.ref, 0), 704u);
  EXPECT_EQ(CVPixelBufferGetWidthOfPlane(b.ref, 1), 321u);
  EXPECT_EQ(CVPixelBufferGetHeightOfPlane(b.ref, 1), 241u);
  EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(b.ref, 1), 704u);
  EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(b.ref, 2), 0u);
  EXPECT_EQ(macsim::pixel_buffers_created(), 1u);
}

TEST_F(PixelBufferTest, BaseAddressOnlyWhileLocked) {
  BufferRef b;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 32, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &b.ref), 0);
  EXPECT_EQ(CVPixelBufferGetBaseAddressOfPlane(b.ref, 0), nullptr);
  EXPECT_EQ(CVPixelBufferUnlockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly), kCVReturnError);
  ASSERT_EQ(CVPixelBufferLockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
  auto* luma = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(b.ref, 0));
  auto* chroma = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(b.ref, 1));
  ASSERT_NE(luma, nullptr);
  ASSERT_NE(chroma, nullptr);
  EXPECT_EQ(luma[0], 16);
  EXPECT_EQ(chroma[0], 128);
  EXPECT_EQ(CVPixelBufferLockBaseAddress(b.ref, 0), kCVReturnError);  // other flags while locked
  EXPECT_EQ(CVPixelBufferUnlockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
  EXPECT_EQ(CVPixelBufferGetBaseAddressOfPlane(b.ref, 0), nullptr);
}

TEST_F(PixelBufferTest, FaultsAndBadRequests) {
  CVPixelBufferRef out = nullptr;
  macsim::faults().set("CVPixelBufferCreate", macsim::Fault::null().times(1));
  EXPECT_EQ(CVPixelBufferCreate(nullptr, 64, 64, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &out),
            kCVReturnAllocationFailed);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CVPixelBufferCreate(nullptr, 64, 64, 0x42475241, nullptr, &out), kCVReturnInvalidPixelFormat);
  EXPECT_EQ(CVPixelBufferCreate(nullptr, 0, 0, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &out),
            kCVReturnInvalidArgument);
  BufferRef b;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 64, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &b.ref), 0);
  macsim::faults().set("CVPixelBufferLockBaseAddress", macsim::Fault::status(kCVReturnError).times(1));
  EXPECT_EQ(CVPixelBufferLockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly), kCVReturnError);
  EXPECT_EQ(CVPixelBufferGetBaseAddressOfPlane(b.ref, 0), nullptr);
}

// Solid colours land on their video-range BT.709 values; the rest of the buffer stays black.
TEST_F(PixelBufferTest, DrawsRgbaAsVideoRangeNv12) {
  struct Case {
    uint8_t r, g, b;
    int y, cb, cr;
  };
  const Case cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 63, 102, 240}};
  for (const auto& c : cases) {
    BufferRef b;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 32, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &b.ref), 0);
    std::vector<uint8_t> rgba(16 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = c.r, rgba[i + 1] = c.g, rgba[i + 2] = c.b, rgba[i + 3] = 255;
    ASSERT_TRUE(macsim::pixel_buffer_draw_rgba(b.ref, rgba.data(), 16, 8, 64, 32, 16));
    ASSERT_EQ(CVPixelBufferLockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly), 0);
    auto* luma = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(b.ref, 0));
    auto* chroma = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(b.ref, 1));
    const size_t lumaRow = CVPixelBufferGetBytesPerRowOfPlane(b.ref, 0);
    EXPECT_NEAR(luma[5 * lumaRow + 7], c.y, 2);
    EXPECT_NEAR(chroma[0], c.cb, 2);
    EXPECT_NEAR(chroma[1], c.cr, 2);
    EXPECT_EQ(luma[20 * lumaRow + 40], 16);  // outside the drawn area
    CVPixelBufferUnlockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly);
  }
}

// Draws made one after another on a thread, at other sizes and ranges, each come out as if alone.
TEST_F(PixelBufferTest, SuccessiveDrawsKeepTheirOwnSizeAndRange) {
  struct Case {
    OSType format;
    size_t sourceSide, drawSide;
    int whiteLuma;
  };
  const Case cases[] = {{kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 8, 16, 235},
                        {kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, 8, 16, 255},
                        {kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, 16, 8, 255},
                        {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 16, 8, 235}};
  for (const auto& c : cases) {
    BufferRef b;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 32, 32, c.format, nullptr, &b.ref), 0);
    const std::vector<uint8_t> white(c.sourceSide * c.sourceSide * 4, 255);
    ASSERT_TRUE(macsim::pixel_buffer_draw_rgba(b.ref, white.data(), c.sourceSide, c.sourceSide, c.sourceSide * 4,
                                               c.drawSide, c.drawSide));
    ASSERT_EQ(CVPixelBufferLockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly), 0);
    const auto* luma = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(b.ref, 0));
    const size_t row = CVPixelBufferGetBytesPerRowOfPlane(b.ref, 0);
    EXPECT_NEAR(luma[(c.drawSide - 1) * row + c.drawSide - 1], c.whiteLuma, 1) << c.drawSide;
    EXPECT_EQ(luma[c.drawSide * row + c.drawSide], 16) << "outside the drawn area";
    CVPixelBufferUnlockBaseAddress(b.ref, kCVPixelBufferLock_ReadOnly);
  }
}

TEST_F(PixelBufferTest, DrawingRefusesSizesThatDoNotFit) {
  BufferRef b;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 32, 32, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &b.ref), 0);
  std::vector<uint8_t> rgba(8 * 8 * 4, 255);
  EXPECT_FALSE(macsim::pixel_buffer_draw_rgba(b.ref, rgba.data(), 8, 8, 32, 34, 32));
  EXPECT_FALSE(macsim::pixel_buffer_draw_rgba(b.ref, rgba.data(), 8, 8, 16, 8, 8));  // rows shorter than width
}

TEST_F(PixelBufferTest, SampleBufferCarriesImageAndAttachments) {
  BufferRef b;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 16, 16, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &b.ref), 0);
  CMSampleBufferRef sample = macsim::sample_buffer_create_for_frame(b.ref, nullptr, CMTimeMake(3, 60));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(CMSampleBufferGetImageBuffer(sample), b.ref);
  EXPECT_EQ(CMSampleBufferGetSampleAttachmentsArray(sample, false), nullptr);
  CFArrayRef made = CMSampleBufferGetSampleAttachmentsArray(sample, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(CFArrayGetCount(made), 1);
  EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(sample)), 0.05);
  macsim::faults().set("CMSampleBufferGetImageBuffer", macsim::Fault::null().times(1));
  EXPECT_EQ(CMSampleBufferGetImageBuffer(sample), nullptr);
  EXPECT_EQ(CMSampleBufferGetImageBuffer(sample), b.ref);
  CFRelease(sample);
  EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMake(1, 0)));
}

}  // namespace
