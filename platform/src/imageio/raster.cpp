// Scaling, orientation, alpha and colour-space steps shared by the decoders.
#include "raster.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "../coregraphics/cg_image.h"
#include "../coregraphics/straight_alpha.h"

namespace macsim::imageio {

bool size_allowed(uint64_t width, uint64_t height) {
  return width >= 1 && height >= 1 && width <= kImageIOMaxSide && height <= kImageIOMaxSide &&
         width * height <= kImageIOMaxPixels;
}

void fitted_size(size_t width, size_t height, size_t maxSide, size_t& outWidth, size_t& outHeight) {
  outWidth = width;
  outHeight = height;
  const size_t longer = std::max(width, height);
  if (maxSide == 0 || longer <= maxSide) return;
  const double factor = static_cast<double>(maxSide) / static_cast<double>(longer);
  outWidth = std::max<size_t>(1, static_cast<size_t>(std::lround(width * factor)));
  outHeight = std::max<size_t>(1, static_cast<size_t>(std::lround(height * factor)));
  outWidth = std::min(outWidth, maxSide);
  outHeight = std::min(outHeight, maxSide);
}

Raster resize(const Raster& source, size_t width, size_t height) {
  if (width == source.width && height == source.height) return source;
  Raster out{width, height, std::vector<uint8_t>(width * height * 4)};
  // Each output pixel averages the source pixels whose index range maps onto it.
  std::vector<size_t> x0(width), x1(width);
  for (size_t x = 0; x < width; ++x) {
    x0[x] = x * source.width / width;
    x1[x] = std::max(x0[x] + 1, (x + 1) * source.width / width);
  }
  std::vector<uint32_t> sums(width * 4);
  for (size_t y = 0; y < height; ++y) {
    const size_t y0 = y * source.height / height;
    const size_t y1 = std::max(y0 + 1, (y + 1) * source.height / height);
    std::fill(sums.begin(), sums.end(), 0);
    for (size_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = source.rgba.data() + sy * source.width * 4;
      for (size_t x = 0; x < width; ++x) {
        uint32_t r = 0, g = 0, b = 0;
        for (size_t sx = x0[x]; sx < x1[x]; ++sx) {
          r += row[sx * 4];
          g += row[sx * 4 + 1];
          b += row[sx * 4 + 2];
        }
        sums[x * 4] += r;
        sums[x * 4 + 1] += g;
        sums[x * 4 + 2] += b;
      }
    }
    uint8_t* outRow = out.rgba.data() + y * width * 4;
    for (size_t x = 0; x < width; ++x) {
      const uint32_t n = static_cast<uint32_t>((x1[x] - x0[x]) * (y1 - y0));
      for (int c = 0; c < 3; ++c) outRow[x * 4 + c] = static_cast<uint8_t>((sums[x * 4 + c] + n / 2) / n);
      outRow[x * 4 + 3] = 255;
    }
  }
  return out;
}

Raster oriented(Raster source, int orientation) {
  if (orientation < 2 || orientation > 8) return source;
  const bool swaps = orientation >= 5;
  Raster out{swaps ? source.height : source.width, swaps ? source.width : source.height,
             std::vector<uint8_t>(source.rgba.size())};
  const size_t w = source.width, h = source.height;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      size_t dx = x, dy = y;
      switch (orientation) {
        case 2: dx = w - 1 - x; break;                     // mirrored
        case 3: dx = w - 1 - x, dy = h - 1 - y; break;     // rotated 180
        case 4: dy = h - 1 - y; break;                     // mirrored vertically
        case 5: dx = y, dy = x; break;                     // transposed
        case 6: dx = h - 1 - y, dy = x; break;             // rotated 90 clockwise to display
        case 7: dx = h - 1 - y, dy = w - 1 - x; break;     // transversed
        case 8: dx = y, dy = w - 1 - x; break;             // rotated 90 counter-clockwise to display
      }
      std::copy_n(source.rgba.data() + (y * w + x) * 4, 4, out.rgba.data() + (dy * out.width + dx) * 4);
    }
  }
  return out;
}

void flatten_alpha(std::span<uint8_t> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) rgba[i + c] = premultiply(rgba[i + c], a);
    rgba[i + 3] = 255;
  }
}

void convert_to_srgb(Raster& raster, Primaries primaries) {
  if (primaries == Primaries::sRGB) return;
  static const std::array<double, 9> kP3{1.2249, -0.2247, 0.0, -0.0420, 1.0419, 0.0, -0.0197, -0.0786, 1.0979};
  static const std::array<double, 9> k2020{1.6605, -0.5876, -0.0728, -0.1246, 1.1329, -0.0083, -0.0182, -0.1006, 1.1187};
  const auto& m = primaries == Primaries::displayP3 ? kP3 : k2020;
  // Lookup tables for the transfer curve: 8-bit code to linear, and 4096 linear steps back to code.
  static const auto toLinear = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  static const auto toCode = [] {
    std::array<uint8_t, 4097> t{};
    for (int i = 0; i <= 4096; ++i) {
      const double l = i / 4096.0;
      const double v = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      t[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    }
    return t;
  }();
  for (size_t i = 0; i + 3 < raster.rgba.size(); i += 4) {
    const double r = toLinear[raster.rgba[i]], g = toLinear[raster.rgba[i + 1]], b = toLinear[raster.rgba[i + 2]];
    for (int c = 0; c < 3; ++c) {
      const double l = std::clamp(m[c * 3] * r + m[c * 3 + 1] * g + m[c * 3 + 2] * b, 0.0, 1.0);
      raster.rgba[i + c] = toCode[static_cast<size_t>(std::lround(l * 4096))];
    }
  }
}

CGImageRef make_image(Raster raster) {
  auto* image = new CGImageImpl(raster.width, raster.height, true);
  image->pixels = std::move(raster.rgba);
  return image;
}

}  // namespace macsim::imageio
