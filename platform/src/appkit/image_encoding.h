// File encodings of bitmap pixels for the AppKit image facade: TIFF through libtiff, PNG through
// libpng. Both are deterministic: the same pixels give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace macsim {

// One bitmap: 8 bits a sample, 3 (RGB) or 4 (RGBA, alpha last) samples a pixel, rows top to bottom.
struct BitmapPixels {
  size_t width = 0;
  size_t height = 0;
  size_t samplesPerPixel = 4;
  size_t bytesPerRow = 0;
  bool premultiplied = true;  // meaningful with alpha only
  const uint8_t* data = nullptr;
  double pixelsPerPoint = 1;  // written as the resolution (72 dpi a point)
};

// One page per bitmap, uncompressed, little-endian; nullopt when libtiff fails or there are none.
std::optional<std::vector<uint8_t>> encode_tiff(const std::vector<BitmapPixels>& pages);
// Non-premultiplied RGB or RGBA; nullopt when libpng fails.
std::optional<std::vector<uint8_t>> encode_png(const BitmapPixels& bitmap);

}  // namespace macsim
