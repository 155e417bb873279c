// AppKit images and cursors: representations, drawing, TIFF and PNG encodings, standard cursors.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "macsim/appkit_cursor.h"
#include "macsim/faults.h"
#include "macsim/foundation_data.h"
#include "macsim/world.h"
#include "png_reader.h"

namespace {

std::vector<uint8_t> bytes_of(const macsim::CFRef<CFDataRef>& data) {
  if (!data) return {};
  const uint8_t* p = CFDataGetBytePtr(data.get());
  return {p, p + CFDataGetLength(data.get())};
}

std::shared_ptr<NSCursor> (*const kStandardCursors[])() = {
    NSCursor::arrowCursor,        NSCursor::IBeamCursor,           NSCursor::pointingHandCursor,
    NSCursor::crosshairCursor,    NSCursor::openHandCursor,        NSCursor::closedHandCursor,
    NSCursor::resizeLeftCursor,   NSCursor::resizeRightCursor,     NSCursor::resizeUpCursor,
    NSCursor::resizeDownCursor,   NSCursor::resizeUpDownCursor,    NSCursor::resizeLeftRightCursor,
    NSCursor::operationNotAllowedCursor, NSCursor::dragCopyCursor, NSCursor::contextualMenuCursor,
};

class AppKitImageTest : public ::testing::Test {
 protected:
  void SetUp() override { macsim::world().reset(); }
  void TearDown() override { macsim::world().reset(); }
};

TEST_F(AppKitImageTest, StandardCursorsEachHaveTheirOwnImageAndStableTIFF) {
  std::set<std::vector<uint8_t>> tiffs;
  for (auto standard : kStandardCursors) {
    auto cursor = standard();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor, standard()) << "one object per process";
    EXPECT_EQ(cursor->className(), "NSCursor");
    auto image = cursor->image();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->size().width, 0);
    ASSERT_EQ(image->representations().size(), 2u);
    EXPECT_EQ(image->representations()[1]->pixelsWide(), 2 * image->representations()[0]->pixelsWide());
    const auto tiff = bytes_of(image->TIFFRepresentation());
    ASSERT_FALSE(tiff.empty());
    EXPECT_EQ(tiff, bytes_of(image->copy()->TIFFRepresentation())) << "the same pixels give the same bytes";
    tiffs.insert(tiff);
  }
  EXPECT_EQ(tiffs.size(), std::size(kStandardCursors));
}

TEST_F(AppKitImageTest, TIFFHasAPagePerRepresentationWithResolutionAndNoVaryingTags) {
  const auto tiff = bytes_of(NSCursor::arrowCursor()->image()->TIFFRepresentation());
  char path[] = "/tmp/macsim_tiff_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, tiff.data(), tiff.size()), static_cast<ssize_t>(tiff.size()));
  close(fd);
  TIFF* file = TIFFOpen(path, "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TIFFNumberOfDirectories(file), 2);
  const float expected[] = {72, 144};
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(TIFFSetDirectory(file, static_cast<tdir_t>(page)));
    uint32_t width = 0;
    float dpi = 0;
    char* text = nullptr;
    TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(file, TIFFTAG_XRESOLUTION, &dpi);
    EXPECT_EQ(width, 16u * (page + 1));
    EXPECT_FLOAT_EQ(dpi, expected[page]);
    EXPECT_FALSE(TIFFGetField(file, TIFFTAG_DATETIME, &text));
    EXPECT_FALSE(TIFFGetField(file, TIFFTAG_SOFTWARE, &text));
  }
  TIFFClose(file);
  std::remove(path);
}

TEST_F(AppKitImageTest, AnImageWithoutRepresentationsHasNoTIFF) {
  EXPECT_FALSE(NSImage(NSSize{16, 16}).TIFFRepresentation());
}

TEST_F(AppKitImageTest, TheSystemCursorIsAFreshObjectWithEqualImageBytes) {
  EXPECT_EQ(NSCursor::currentSystemCursor(), nullptr);
  macsim::set_system_cursor(NSCursor::IBeamCursor());
  auto shown = NSCursor::currentSystemCursor();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, NSCursor::IBeamCursor());
  EXPECT_NE(shown->image(), NSCursor::IBeamCursor()->image());
  EXPECT_EQ(bytes_of(shown->image()->TIFFRepresentation()), bytes_of(NSCursor::IBeamCursor()->image()->TIFFRepresentation()));
  EXPECT_EQ(shown->hotSpot().x, NSCursor::IBeamCursor()->hotSpot().x);

  macsim::set_system_cursor(std::make_shared<NSCursor>(nullptr, NSPoint{1, 2}, "_NSWindowResizeUpLeftCursor"));
  shown = NSCursor::currentSystemCursor();
  EXPECT_EQ(shown->className(), "_NSWindowResizeUpLeftCursor");
  EXPECT_EQ(shown->image(), nullptr);

  macsim::faults().set("NSCursor.currentSystemCursor", macsim::Fault::null().times(1));
  EXPECT_EQ(NSCursor::currentSystemCursor(), nullptr);
  EXPECT_NE(NSCursor::currentSystemCursor(), nullptr);
}

TEST_F(AppKitImageTest, BitmapRepresentationsRefuseEmptyAndUnsupportedLayouts) {
  auto make = [](NSInteger w, NSInteger h, NSInteger spp, bool alpha, NSInteger bytesPerRow = 0) {
    return NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, w, h, 8, spp, alpha, false, NSCalibratedRGBColorSpace,
                                                      bytesPerRow, 0);
  };
  EXPECT_EQ(make(0, 0, 4, true), nullptr);
  EXPECT_EQ(make(4, 0, 4, true), nullptr);
  EXPECT_EQ(make(4, 4, 4, false), nullptr);
  EXPECT_EQ(make(4, 4, 4, true, 8), nullptr);
  EXPECT_EQ(make(1 << 20, 1 << 20, 4, true), nullptr) << "more memory than a bitmap may take";
  auto rep = make(3, 2, 4, true);
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->bytesPerRow(), 12);
  EXPECT_EQ(rep->size().width, 3);
  macsim::faults().set("NSBitmapImageRep.initWithBitmapDataPlanes", macsim::Fault::null());
  EXPECT_EQ(make(3, 2, 4, true), nullptr);
}

TEST_F(AppKitImageTest, PNGOfAPremultipliedBitmapDecodesToStraightPixels) {
  auto rep = NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, 2, 1, 8, 4, true, false, NSCalibratedRGBColorSpace, 0, 0);
  const uint8_t pixels[] = {128, 0, 0, 128, 0, 0, 0, 0};
  std::copy(std::begin(pixels), std::end(pixels), rep->bitmapData());
  const auto png = bytes_of(rep->representationUsingType(NSBitmapImageFileTypePNG, nullptr));
  auto decoded = macsim::testing::decode_png(png.data(), png.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->colorType, PNG_COLOR_TYPE_RGBA);
  EXPECT_EQ(decoded->rgba, (std::vector<uint8_t>{255, 0, 0, 128, 0, 0, 0, 0}));
  EXPECT_EQ(png, bytes_of(rep->representationUsingType(NSBitmapImageFileTypePNG, nullptr)));
  macsim::faults().set("NSBitmapImageRep.representationUsingType", macsim::Fault::null());
  EXPECT_FALSE(rep->representationUsingType(NSBitmapImageFileTypePNG, nullptr));
}

TEST_F(AppKitImageTest, DrawingIntoABitmapKeepsTheImageUpright) {
  // Quadrants of a resolution-independent image: red, green / blue, white (top row first).
  const macsim::PixelRGBA colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  NSImage image(NSSize{8, 8});
  image.addRepresentation(std::make_shared<NSCustomImageRep>(NSSize{8, 8}, [&](NSPoint p) {
    return colors[(p.y >= 4 ? 2 : 0) + (p.x >= 4 ? 1 : 0)];
  }));
  auto rep = NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, 4, 4, 8, 4, true, false, NSCalibratedRGBColorSpace, 0, 0);
  auto context = NSGraphicsContext::graphicsContextWithBitmapImageRep(rep);
  ASSERT_NE(context, nullptr);
  NSGraphicsContext::saveGraphicsState();
  NSGraphicsContext::setCurrentContext(context);
  image.drawInRect(NSRect{{0, 0}, {4, 4}}, NSZeroRect, NSCompositingOperationSourceOver, 1.0, true, nullptr);
  NSGraphicsContext::restoreGraphicsState();
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
  EXPECT_EQ(NSGraphicsContext::savedStateDepth(), 0u);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = rep->bitmapData() + y * rep->bytesPerRow() + x * 4;
    return std::vector<uint8_t>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(3, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(0, 3), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(3, 3), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(AppKitImageTest, Base64IsStandardAndPadded) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& [in, out] : cases) {
    macsim::CFRef<CFDataRef> data = macsim::CFRef<CFDataRef>::adopt(
        CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(in), static_cast<CFIndex>(std::strlen(in))));
    EXPECT_EQ(NSDataBase64EncodedStringWithOptions(data.get(), 0), out);
  }
}

}  // namespace
