// Cursors for the engine tests, set as the simulated system cursor.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "macsim/accessibility.h"
#include "macsim/appkit_cursor.h"
#include "macsim/exception.h"
#include "macsim/faults.h"
#include "macsim/world.h"

namespace pointerscope::testing {

// A bitmap representation of `pixelsWide` x `pixelsHigh` straight RGBA pixels made by `color(x, y)`.
template <class Color>
std::shared_ptr<NSBitmapImageRep> Bitmap(NSSize points, long pixelsWide, long pixelsHigh, Color color) {
  std::vector<uint8_t> rgba(static_cast<size_t>(pixelsWide * pixelsHigh * 4));
  for (long y = 0; y < pixelsHigh; ++y)
    for (long x = 0; x < pixelsWide; ++x) {
      const macsim::PixelRGBA c = color(x, y);
      uint8_t* p = rgba.data() + (y * pixelsWide + x) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  auto rep = std::make_shared<NSBitmapImageRep>(pixelsWide, pixelsHigh, 4, pixelsWide * 4,
                                                NSBitmapFormatAlphaNonpremultiplied, NSDeviceRGBColorSpace, rgba);
  rep->setSize(points);
  return rep;
}

inline std::shared_ptr<NSImage> SolidImage(NSSize points, double scale = 1, macsim::PixelRGBA color = {200, 10, 10, 255}) {
  auto image = std::make_shared<NSImage>(points);
  image->addRepresentation(Bitmap(points, std::lround(points.width * scale), std::lround(points.height * scale),
                                  [color](long, long) { return color; }));
  return image;
}

inline void ShowCursor(std::shared_ptr<NSImage> image, NSPoint hotSpot, std::string className = "NSCursor") {
  macsim::set_system_cursor(std::make_shared<NSCursor>(std::move(image), hotSpot, std::move(className)));
}

inline std::vector<uint8_t> BytesOf(const macsim::CFRef<CFDataRef>& data) {
  if (!data) return {};
  return {CFDataGetBytePtr(data.get()), CFDataGetBytePtr(data.get()) + CFDataGetLength(data.get())};
}

// A fresh world with the accessibility permission granted.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macsim::world().reset();
    macsim::permissions().setAccessibility(true);
  }
  void TearDown() override { macsim::world().reset(); }
};

}  // namespace pointerscope::testing
