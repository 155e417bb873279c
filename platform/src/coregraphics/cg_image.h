// The layout of CGImage, shared by the CoreGraphics sources only.
#pragma once

#include <memory>
#include <vector>

#include "macsim/coregraphics.h"

namespace macsim {

// Pixels are 4 bytes, memory order R, G, B, A, rows top to bottom, not premultiplied. An opaque
// image has every A at 255 and is drawn by copying.
struct CGImageImpl final : CGImage {
  CGImageImpl(size_t width, size_t height, bool opaque);
  size_t width;
  size_t height;
  size_t bytesPerRow;
  bool opaque;
  std::vector<uint8_t> pixels;
};

const CGImageImpl* as_image(CGImageRef image, const char* caller);

// An image of `area` (global points) at `scale`, showing `windows` (front to back) over black.
CGImageRef render_windows(CGRect area, double scale, const std::vector<WindowSpec>& windows);

}  // namespace macsim
