// CGImage: an immutable pixel array, and the window server's renderer that makes window and display
// images from the windows' content pattern.
#include "cg_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "macsim/fatal.h"
#include "macsim/faults.h"

namespace macsim {
namespace {

CFTypeID image_type() {
  static const CFTypeID id = cf_register_type("CGImage");
  return id;
}

uint32_t pack(RGB c) {
  const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// Pixels [first, last) whose centres lie in [a, b) along one axis of `origin` + pixel / perUnit.
std::pair<long, long> pixel_span(double a, double b, double origin, double perUnit, long limit) {
  const long first = static_cast<long>(std::ceil((a - origin) * perUnit - 0.5));
  const long last = static_cast<long>(std::ceil((b - origin) * perUnit - 0.5));
  return {std::clamp(first, 0L, limit), std::clamp(last, 0L, limit)};
}

void fill_block(CGImageImpl& image, long x0, long x1, long y0, long y1, uint32_t word) {
  if (x1 <= x0 || y1 <= y0) return;
  uint8_t* first = image.pixels.data() + y0 * image.bytesPerRow + x0 * 4;
  for (long x = 0; x < x1 - x0; ++x) std::memcpy(first + x * 4, &word, 4);
  const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  for (long y = y0 + 1; y < y1; ++y) std::memcpy(image.pixels.data() + y * image.bytesPerRow + x0 * 4, first, bytes);
}

}  // namespace

CGImageImpl::CGImageImpl(size_t w, size_t h, bool isOpaque)
    : CGImage(image_type()), width(w), height(h), bytesPerRow(w * 4), opaque(isOpaque), pixels(w * h * 4, 0) {}

const CGImageImpl* as_image(CGImageRef image, const char* caller) {
  if (!image || image->typeID() != image_type()) fatal("%s: not a CGImage", caller);
  return static_cast<const CGImageImpl*>(image);
}

CGImageRef render_windows(CGRect area, double scale, const std::vector<WindowSpec>& windows) {
  const long width = std::lround(area.size.width * scale);
  const long height = std::lround(area.size.height * scale);
  if (width <= 0 || height <= 0) return nullptr;
  auto* image = new CGImageImpl(static_cast<size_t>(width), static_cast<size_t>(height), true);
  for (size_t i = 0; i < image->pixels.size(); i += 4) image->pixels[i + 3] = 255;
  const double sx = width / area.size.width, sy = height / area.size.height;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {  // back to front
    const CGRect& b = it->bounds;
    const double midX = b.origin.x + b.size.width / 2, midY = b.origin.y + b.size.height / 2;
    const auto [left0, left1] = pixel_span(b.origin.x, midX, area.origin.x, sx, width);
    const auto [right0, right1] = pixel_span(midX, b.origin.x + b.size.width, area.origin.x, sx, width);
    const auto [top0, top1] = pixel_span(b.origin.y, midY, area.origin.y, sy, height);
    const auto [bottom0, bottom1] = pixel_span(midY, b.origin.y + b.size.height, area.origin.y, sy, height);
    fill_block(*image, left0, left1, top0, top1, pack(window_quadrant_color(it->color, 0)));
    fill_block(*image, right0, right1, top0, top1, pack(window_quadrant_color(it->color, 1)));
    fill_block(*image, left0, left1, bottom0, bottom1, pack(window_quadrant_color(it->color, 2)));
    fill_block(*image, right0, right1, bottom0, bottom1, pack(window_quadrant_color(it->color, 3)));
  }
  return image;
}

}  // namespace macsim

using macsim::as_image;

CFTypeID CGImageGetTypeID() { return macsim::image_type(); }

CGImageRef CGImageRetain(CGImageRef image) {
  if (image) CFRetain(image);
  return image;
}

void CGImageRelease(CGImageRef image) {
  if (image) CFRelease(image);
}

size_t CGImageGetWidth(CGImageRef image) {
  macsim::fault_point("CGImageGetWidth");
  return image ? as_image(image, "CGImageGetWidth")->width : 0;
}
size_t CGImageGetHeight(CGImageRef image) { return image ? as_image(image, "CGImageGetHeight")->height : 0; }
size_t CGImageGetBytesPerRow(CGImageRef image) {
  return image ? as_image(image, "CGImageGetBytesPerRow")->bytesPerRow : 0;
}
size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? 32 : 0; }
