// The decoders' common output: 8-bit RGBA rows, opaque, top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "macsim/coregraphics.h"
#include "macsim/imageio.h"

namespace macsim::imageio {

struct Raster {
  size_t width = 0;
  size_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

// What the caller wants from a decode: the longer side at most maxSide (0: full size), upright
// by the image's orientation when `applyOrientation`.
struct DecodeRequest {
  size_t maxSide = 0;
  bool applyOrientation = false;
};

// True when a header's size may be decoded: both sides in 1..kImageIOMaxSide and the area at most
// kImageIOMaxPixels.
bool size_allowed(uint64_t width, uint64_t height);

// The size that fits `maxSide` keeping the aspect (rounded, at least 1), or the size itself.
void fitted_size(size_t width, size_t height, size_t maxSide, size_t& outWidth, size_t& outHeight);

// Area-averaging downscale (or nearest upscale, never used by thumbnails).
Raster resize(const Raster& source, size_t width, size_t height);

// EXIF orientation 1..8 applied (2..8 flip and/or rotate; others leave the raster as it is).
Raster oriented(Raster source, int orientation);

// Composites straight (non-premultiplied) alpha over black in place and sets alpha to 255.
void flatten_alpha(std::span<uint8_t> rgba);

// Display P3 or BT.2020 primaries (sRGB-like transfer assumed) to sRGB, in place, clamped.
enum class Primaries { sRGB, displayP3, bt2020 };
void convert_to_srgb(Raster& raster, Primaries primaries);

// The raster as an opaque CGImage (+1).
CGImageRef make_image(Raster raster);

}  // namespace macsim::imageio
