#include "still_decoding.h"

#include <sys/stat.h>

#include <future>

#include "desk_fixture.h"

namespace deskanchor {
namespace {

using deskanchor_test::DeskWorld;
using deskanchor_test::JpegSize;

class StillDecoding : public DeskWorld {
 protected:
  // A JPEG of `w` x `h` made with the encoder under test.
  std::string JpegFile(const std::string& macPath, size_t w, size_t h) {
    auto space = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx = CGBitmapContextCreate(nullptr, w, h, 8, w * 4, space, kCGImageAlphaNoneSkipLast);
    CGContextSetRGBFillColor(ctx, 0.2, 0.4, 0.6, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, static_cast<double>(w), static_cast<double>(h)));
    auto image = macsim::CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(ctx));
    CGContextRelease(ctx);
    CGColorSpaceRelease(space);
    const auto bytes = EncodeJpeg(image.get());
    EXPECT_TRUE(bytes);
    return Write(macPath, std::string(bytes->begin(), bytes->end()));
  }
};

TEST_F(StillDecoding, SizeLimitIsTheLargestScreenSideInPixels) {
  EXPECT_EQ(StillSizeLimit(), kSizeLimitWithoutScreens);
  AddDisplay(CGRectMake(0, 0, 1440, 900), 2);
  AddDisplay(CGRectMake(1440, 0, 2560, 1440), 1);
  EXPECT_EQ(StillSizeLimit(), 2880);
}

TEST_F(StillDecoding, ScalesStillsToTheLimitAndWritesJpeg) {
  JpegFile("/Pictures/big.jpg", 3000, 2000);
  const auto jpeg = DecodeStill("/Pictures/big.jpg", 1500);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  EXPECT_EQ(JpegSize(*jpeg), std::make_pair(size_t{1500}, size_t{1000}));
}

TEST_F(StillDecoding, FormatComesFromTheContent) {
  JpegFile("/Pictures/really-a-jpeg.mov", 64, 48);
  Write("/Pictures/text.jpg", std::string(4096, 'a'));
  EXPECT_TRUE(DecodeStill("/Pictures/really-a-jpeg.mov", 100));
  EXPECT_FALSE(DecodeStill("/Pictures/text.jpg", 100));
}

TEST_F(StillDecoding, WhatIsNotARegularFileGivesNothingAtOnce) {
  EXPECT_FALSE(DecodeStill("/missing.heic", 100));
  std::filesystem::create_directories(root_ / "x");
  ASSERT_EQ(::mkfifo((root_ / "x" / "pipe.heic").c_str(), 0600), 0);
  EXPECT_FALSE(DecodeStill("/x/pipe.heic", 100));
  EXPECT_FALSE(DecodeStill("/x", 100));
  EXPECT_FALSE(DecodeStill(std::string("/x/a.jpg\0.png", 13), 100));
  EXPECT_FALSE(DecodeStill("relative.jpg", 100));
}

TEST_F(StillDecoding, DeviceFilesAreRefused) {
  macsim::world().setRoot({});
  EXPECT_FALSE(DecodeStill("/dev/zero", 100));
}

TEST_F(StillDecoding, AsyncDeliversOnceOffTheCallingThread) {
  JpegFile("/a.jpg", 32, 32);
  std::promise<std::pair<bool, std::thread::id>> done;
  DecodeStillAsync("/a.jpg", 100, [&](std::optional<JpegBytes> bytes) {
    done.set_value({bytes.has_value(), std::this_thread::get_id()});
  });
  const auto [ok, thread] = done.get_future().get();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(thread != std::this_thread::get_id());
}

}  // namespace
}  // namespace deskanchor
