// Size, hot spot and ratios of the system cursor, and its image as PNG.
#include <gtest/gtest.h>

#include <cmath>

#include "cursor_fixtures.h"
#include "cursor_geometry.h"
#include "png_reader.h"

namespace pointerscope {
namespace {

using testing::Bitmap;
using testing::ShowCursor;
using testing::SolidImage;


std::optional<macsim::testing::DecodedPng> DecodedImage(const CursorImage& image) {
  const auto png = macsim::testing::base64_decode(image.imageData);
  return macsim::testing::decode_png(png.data(), png.size());
}

class Geometry : public testing::CursorTest {};

TEST_F(Geometry, WithoutPermissionOrCursor) {
  macsim::permissions().setAccessibility(false);
  EXPECT_EQ(GetCurrentCursorInfo().error, "no-permissions");
  EXPECT_EQ(GetCurrentCursorImage().error, "no-permissions");
  EXPECT_EQ(macsim::permissions().accessibilityPrompts(), 2);
  macsim::permissions().setAccessibility(true);
  EXPECT_EQ(GetCurrentCursorInfo().error, "no-cursor");
  EXPECT_EQ(GetCurrentCursorImage().error, "no-cursor");
}

TEST_F(Geometry, AStandardCursorIsNotCustomAndReadsAsArrow) {
  macsim::set_system_cursor(NSCursor::pointingHandCursor());
  const CursorInfo info = GetCurrentCursorInfo();
  EXPECT_EQ(info.error, "");
  EXPECT_FALSE(info.isCustomCursor);
  EXPECT_EQ(info.detectedType, "arrow");
  EXPECT_EQ(info.className, "NSCursor");
  EXPECT_EQ(info.width, NSCursor::pointingHandCursor()->image()->size().width);
  EXPECT_EQ(info.hotSpotX, NSCursor::pointingHandCursor()->hotSpot().x);
}

TEST_F(Geometry, ACustomCursorIsMeasuredAndShaped) {
  ShowCursor(SolidImage({32, 32}), {16, 16}, "_NSWindowResizeUpLeftCursor");
  const CursorInfo info = GetCurrentCursorInfo();
  EXPECT_TRUE(info.isCustomCursor);
  EXPECT_EQ(info.detectedType, "crosshair") << "the class-name rules are not used here";
  EXPECT_EQ(info.className, "_NSWindowResizeUpLeftCursor");
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 32);
  EXPECT_EQ(info.hotSpotXPercent, 0.5);
  EXPECT_EQ(info.hotSpotYPercent, 0.5);
  EXPECT_EQ(info.aspectRatio, 1);
}

TEST_F(Geometry, ACursorWithoutImageOrSizeHasNoRatiosToReport) {
  ShowCursor(nullptr, {3, 3});
  EXPECT_EQ(GetCurrentCursorInfo().error, "no-image");
  EXPECT_EQ(GetCurrentCursorImage().error, "no-image");

  auto empty = std::make_shared<NSImage>(NSSize{0, 0});
  empty->addRepresentation(std::make_shared<NSCustomImageRep>(NSSize{0, 0}, [](NSPoint) {
    return macsim::PixelRGBA{1, 2, 3, 255};
  }));
  ShowCursor(empty, {0, 0});
  EXPECT_EQ(GetCurrentCursorInfo().error, "no-image");
  EXPECT_EQ(GetCurrentCursorImage().error, "no-bitmap-rep");
  EXPECT_EQ(macsim::faults().count("NSBitmapImageRep.initWithBitmapDataPlanes"), 0u) << "no 0 x 0 bitmap asked for";

  ShowCursor(std::make_shared<NSImage>(NSSize{16, 16}), {0, 0});  // a size but no representation
  EXPECT_EQ(GetCurrentCursorImage().error, "no-bitmap-rep");
  EXPECT_EQ(macsim::faults().count("NSBitmapImageRep.initWithBitmapDataPlanes"), 0u);
}

TEST_F(Geometry, TheFirstBitmapRepresentationIsEncodedAtItsOwnPixelSize) {
  auto image = std::make_shared<NSImage>(NSSize{32, 32});
  image->addRepresentation(std::make_shared<NSCustomImageRep>(NSSize{32, 32}, [](NSPoint) {
    return macsim::PixelRGBA{0, 0, 0, 255};
  }));
  // A 2x bitmap whose pixels tell their place: red = x, green = y.
  image->addRepresentation(Bitmap({32, 32}, 64, 64, [](long x, long y) {
    return macsim::PixelRGBA{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 200};
  }));
  image->addRepresentation(Bitmap({32, 32}, 32, 32, [](long, long) { return macsim::PixelRGBA{9, 9, 9, 255}; }));
  ShowCursor(image, {4, 5});
  const CursorImage result = GetCurrentCursorImage();
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.width, 32);
  EXPECT_EQ(result.height, 32);
  EXPECT_EQ(result.hotSpotX, 4);
  EXPECT_EQ(result.hotSpotY, 5);
  const auto decoded = DecodedImage(result);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, 64u);
  ASSERT_EQ(decoded->height, 64u);
  for (size_t y = 0; y < 64; y += 9)
    for (size_t x = 0; x < 64; x += 7) {
      const uint8_t* p = decoded->rgba.data() + (y * 64 + x) * 4;
      ASSERT_EQ((std::vector<uint8_t>{p[0], p[1], p[2], p[3]}), (std::vector<uint8_t>{uint8_t(x), uint8_t(y), 7, 200}));
    }
}

TEST_F(Geometry, AnImageWithoutBitmapIsDrawnAtItsRoundedPointSizeWithAlpha) {
  auto image = std::make_shared<NSImage>(NSSize{10.5, 7.4});
  image->addRepresentation(std::make_shared<NSCustomImageRep>(NSSize{10.5, 7.4}, [](NSPoint p) {
    return p.x < 5.25 ? macsim::PixelRGBA{255, 0, 0, 255} : macsim::PixelRGBA{0, 0, 255, 0};
  }));
  ShowCursor(image, {1, 1});
  const CursorImage result = GetCurrentCursorImage();
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.width, 10.5);
  const auto decoded = DecodedImage(result);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 11u);
  EXPECT_EQ(decoded->height, 7u);
  EXPECT_EQ(decoded->colorType, 6) << "RGBA";
  EXPECT_EQ(decoded->rgba[0], 255);
  EXPECT_EQ(decoded->rgba[3], 255);
  EXPECT_EQ(decoded->rgba[10 * 4 + 3], 0) << "the right half is transparent";
  EXPECT_EQ(NSGraphicsContext::savedStateDepth(), 0u);
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
}

TEST_F(Geometry, ImageDataIsStandardBase64OfAPNGFile) {
  macsim::set_system_cursor(NSCursor::arrowCursor());
  const CursorImage result = GetCurrentCursorImage();
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.imageData.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(result.imageData.size() % 4, 0u);
  const auto png = macsim::testing::base64_decode(result.imageData);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ASSERT_GE(png.size(), 8u);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  EXPECT_EQ(DecodedImage(result)->width, 16u) << "the 1x representation comes first";
}

TEST_F(Geometry, FailuresOfTheImageFrameworkCalls) {
  auto drawn = [] {
    auto image = std::make_shared<NSImage>(NSSize{8, 8});
    image->addRepresentation(std::make_shared<NSCustomImageRep>(NSSize{8, 8}, [](NSPoint) {
      return macsim::PixelRGBA{0, 0, 0, 255};
    }));
    ShowCursor(image, {0, 0});
  };
  struct Case {
    const char* point;
    macsim::Fault fault;
    const char* error;
  };
  const Case cases[] = {
      {"NSBitmapImageRep.initWithBitmapDataPlanes", macsim::Fault::null(), "no-bitmap-rep"},
      {"NSGraphicsContext.graphicsContextWithBitmapImageRep", macsim::Fault::null(), "no-bitmap-rep"},
      {"NSBitmapImageRep.representationUsingType", macsim::Fault::null(), "no-png-data"},
      {"NSImage.drawInRect", macsim::Fault::raise(NSInternalInconsistencyException, "lock focus failed"), "exception"},
      {"NSCursor.currentSystemCursor", macsim::Fault::raise(NSGenericException, "no session"), "exception"},
  };
  for (const Case& c : cases) {
    drawn();
    macsim::faults().set(c.point, c.fault);
    const CursorImage result = GetCurrentCursorImage();
    EXPECT_EQ(result.error, c.error) << c.point;
    EXPECT_EQ(result.imageData, "") << c.point;
    if (std::string(c.error) == "exception") {
      EXPECT_EQ(result.message, c.fault.exceptionReason());
    }
    EXPECT_EQ(NSGraphicsContext::savedStateDepth(), 0u) << c.point;
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr) << c.point;
    macsim::faults().clearAll();
  }
  macsim::set_system_cursor(NSCursor::arrowCursor());
  macsim::faults().set("NSImage.TIFFRepresentation", macsim::Fault::raise(NSGenericException, "bad image"));
  const CursorInfo info = GetCurrentCursorInfo();
  EXPECT_EQ(info.error, "exception");
  EXPECT_EQ(info.message, "bad image");
}

}  // namespace
}  // namespace pointerscope
