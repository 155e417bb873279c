// ImageIO over the real decoders: thumbnails, orientation, alpha, limits and format by content.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "macsim/imageio.h"

namespace {

using macsim::CFRef;
using Bytes = std::vector<uint8_t>;

CFRef<CGImageRef> gradient(size_t w, size_t h) {
  auto space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  CGContextRef ctx = CGBitmapContextCreate(nullptr, w, h, 8, w * 4, space, kCGImageAlphaPremultipliedLast);
  auto* p = static_cast<uint8_t*>(CGBitmapContextGetData(ctx));
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      uint8_t* px = p + (y * w + x) * 4;
      px[0] = static_cast<uint8_t>(x * 255 / w), px[1] = static_cast<uint8_t>(y * 255 / h), px[2] = 64, px[3] = 255;
    }
  auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(ctx));
  CGContextRelease(ctx);
  CGColorSpaceRelease(space);
  return image;
}

Bytes jpeg_of(CGImageRef image, double quality = 0.9) {
  auto data = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
  CGImageDestinationRef dest = CGImageDestinationCreateWithData(data.get(), CFSTR("public.jpeg"), 1, nullptr);
  auto q = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &quality));
  CFTypeRef key = kCGImageDestinationLossyCompressionQuality, value = q.get();
  auto props = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(nullptr, &key, &value, 1, nullptr, nullptr));
  CGImageDestinationAddImage(dest, image, props.get());
  EXPECT_TRUE(CGImageDestinationFinalize(dest));
  CFRelease(dest);
  const uint8_t* b = CFDataGetBytePtr(data.get());
  return Bytes(b, b + CFDataGetLength(data.get()));
}

CFRef<CGImageRef> thumbnail(const Bytes& bytes, double maxSize, bool transform = true) {
  auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
  auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data.get(), nullptr));
  if (!source) return {};
  auto size = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &maxSize));
  CFTypeRef keys[] = {kCGImageSourceCreateThumbnailFromImageAlways, kCGImageSourceCreateThumbnailWithTransform,
                      kCGImageSourceThumbnailMaxPixelSize};
  CFTypeRef values[] = {kCFBooleanTrue, transform ? kCFBooleanTrue : kCFBooleanFalse, size.get()};
  auto options = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(nullptr, keys, values, 3, nullptr, nullptr));
  return CFRef<CGImageRef>::adopt(CGImageSourceCreateThumbnailAtIndex(source.get(), 0, options.get()));
}

// The JPEG with its frame header's size replaced.
Bytes with_jpeg_size(Bytes jpeg, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = h >> 8, jpeg[i + 6] = h & 0xFF, jpeg[i + 7] = w >> 8, jpeg[i + 8] = w & 0xFF;
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

Bytes with_exif_orientation(const Bytes& jpeg, uint16_t orientation) {
  const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                          static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  const size_t length = sizeof exif + 2;
  out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
  out.insert(out.end(), exif, exif + sizeof exif);
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes png_rgba(uint32_t w, uint32_t h, const uint8_t rgba[4]) {
  std::vector<uint8_t> pixels(size_t{w} * h * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], rgba, 4);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w, image.height = h, image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

TEST(ImageIO, JpegThumbnailFitsTheMaximumSideAndEncodesBackToJpeg) {
  const Bytes jpeg = jpeg_of(gradient(1600, 1000).get());
  ASSERT_GT(jpeg.size(), 100u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  auto thumb = thumbnail(jpeg, 400);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(CGImageGetWidth(thumb.get()), 400u);
  EXPECT_EQ(CGImageGetHeight(thumb.get()), 250u);
  auto full = thumbnail(jpeg, 5000);  // never enlarged
  EXPECT_EQ(CGImageGetWidth(full.get()), 1600u);
}

TEST(ImageIO, AppliesExifOrientationOnlyWithTheTransformOption) {
  const Bytes jpeg = with_exif_orientation(jpeg_of(gradient(320, 200).get()), 6);
  auto upright = thumbnail(jpeg, 320);
  EXPECT_EQ(CGImageGetWidth(upright.get()), 200u);
  EXPECT_EQ(CGImageGetHeight(upright.get()), 320u);
  auto stored = thumbnail(jpeg, 320, false);
  EXPECT_EQ(CGImageGetWidth(stored.get()), 320u);
}

// A w x h RGB TIFF whose left half is red and right half blue, stored with `orientation`.
Bytes tiff_halves(uint32_t w, uint32_t h, uint16_t orientation) {
  const std::string path = ::testing::TempDir() + "orientation.tiff";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  std::vector<uint8_t> row(size_t{w} * 3);
  for (uint32_t x = 0; x < w; ++x) row[x * 3] = x < w / 2 ? 255 : 0, row[x * 3 + 2] = x < w / 2 ? 0 : 255;
  for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

TEST(ImageIO, AppliesTiffOrientationIncludingQuarterTurns) {
  // Orientation 6: the stored rows are the picture turned a quarter left, so the upright picture
  // is turned right: stored left (red) ends on top, stored right (blue) at the bottom.
  const struct {
    uint16_t orientation;
    size_t width, height;
    bool redOnTop, redOnLeft;
  } cases[] = {{1, 40, 20, true, true}, {2, 40, 20, true, false}, {6, 20, 40, true, true}, {8, 20, 40, false, true}};
  for (const auto& c : cases) {
    auto image = thumbnail(tiff_halves(40, 20, c.orientation), 100);
    ASSERT_TRUE(image) << c.orientation;
    EXPECT_EQ(CGImageGetWidth(image.get()), c.width) << c.orientation;
    EXPECT_EQ(CGImageGetHeight(image.get()), c.height) << c.orientation;
    auto space = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx = CGBitmapContextCreate(nullptr, c.width, c.height, 8, c.width * 4, space,
                                             kCGImageAlphaPremultipliedLast);
    CGContextDrawImage(ctx, CGRectMake(0, 0, c.width, c.height), image.get());
    const auto* p = static_cast<const uint8_t*>(CGBitmapContextGetData(ctx));
    const uint8_t* topLeft = p;
    const uint8_t* bottomRight = p + ((c.height - 1) * c.width + (c.width - 1)) * 4;
    const bool twoRowsApart = c.width < c.height;
    // Quarter turns put the halves above each other; mirrors and the identity side by side.
    if (twoRowsApart) {
      EXPECT_EQ(topLeft[0] > 128, c.redOnTop) << c.orientation;
      EXPECT_EQ(bottomRight[0] > 128, !c.redOnTop) << c.orientation;
    } else {
      EXPECT_EQ(topLeft[0] > 128, c.redOnLeft) << c.orientation;
      EXPECT_EQ(bottomRight[2] > 128, c.redOnLeft) << c.orientation;
    }
    CGContextRelease(ctx);
    CGColorSpaceRelease(space);
  }
}

TEST(ImageIO, RefusesAnOversizedHeaderQuicklyInEachFormat) {
  const Bytes jpeg = with_jpeg_size(jpeg_of(gradient(64, 64).get()), 60000, 60000);
  const uint8_t grey[4] = {1, 2, 3, 255};
  Bytes png = png_rgba(4, 4, grey);
  // IHDR width and height, then its CRC (left stale: the limit is checked first either way).
  const uint32_t big = 60000;
  const uint8_t be[4] = {0, 0, static_cast<uint8_t>(big >> 8), static_cast<uint8_t>(big & 0xFF)};
  std::memcpy(&png[16], be, 4);
  std::memcpy(&png[20], be, 4);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(thumbnail(jpeg, 1000));
  EXPECT_FALSE(thumbnail(png, 1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ImageIO, CompositesAlphaOverBlack) {
  const uint8_t half[4] = {255, 255, 255, 128};
  auto thumb = thumbnail(png_rgba(8, 8, half), 8);
  ASSERT_TRUE(thumb);
  const Bytes jpeg = jpeg_of(thumb.get(), 1.0);
  auto again = thumbnail(jpeg, 8);
  // Re-read through a bitmap context to look at a pixel.
  auto space = CGColorSpaceCreateDeviceRGB();
  CGContextRef ctx = CGBitmapContextCreate(nullptr, 8, 8, 8, 32, space, kCGImageAlphaPremultipliedLast);
  CGContextDrawImage(ctx, CGRectMake(0, 0, 8, 8), again.get());
  const auto* p = static_cast<const uint8_t*>(CGBitmapContextGetData(ctx));
  EXPECT_NEAR(p[0], 128, 3);
  EXPECT_EQ(p[3], 255);
  CGContextRelease(ctx);
  CGColorSpaceRelease(space);
}

TEST(ImageIO, TellsTheFormatByContent) {
  Bytes text(200, 'x');
  auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, text.data(), static_cast<CFIndex>(text.size())));
  EXPECT_FALSE(CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data.get(), nullptr)));
  const Bytes jpeg = jpeg_of(gradient(16, 16).get());
  auto jdata = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, jpeg.data(), static_cast<CFIndex>(jpeg.size())));
  auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(jdata.get(), nullptr));
  ASSERT_TRUE(source);
  EXPECT_EQ(macsim::cf_string(CGImageSourceGetType(source.get())), "public.jpeg");
}

TEST(ImageIO, TruncatedOrCorruptDataNeverCrashes) {
  const Bytes jpeg = jpeg_of(gradient(256, 256).get());
  for (size_t cut : {size_t{3}, size_t{20}, jpeg.size() / 2}) {
    Bytes part(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
    thumbnail(part, 64);  // a partial image or none; never a crash
  }
  const uint8_t c[4] = {9, 9, 9, 255};
  Bytes png = png_rgba(16, 16, c);
  png.resize(png.size() / 2);
  EXPECT_FALSE(thumbnail(png, 64));
}

TEST(ImageIO, DestinationRefusesOtherTypes) {
  auto data = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
  EXPECT_EQ(CGImageDestinationCreateWithData(data.get(), CFSTR("public.png"), 1, nullptr), nullptr);
  EXPECT_EQ(CGImageDestinationCreateWithData(data.get(), CFSTR("public.jpeg"), 2, nullptr), nullptr);
}

}  // namespace
