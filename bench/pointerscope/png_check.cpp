#include "png_check.h"

#include "cursor_geometry.h"
#include "png_reader.h"

namespace pointerscope_bench {

std::string CheckShownCursorPng(size_t width, size_t height, const std::vector<uint8_t>& expected) {
  const pointerscope::CursorImage image = pointerscope::GetCurrentCursorImage();
  if (!image.error.empty()) return "no image: " + image.error;
  const auto png = macsim::testing::base64_decode(image.imageData);
  const auto decoded = macsim::testing::decode_png(png.data(), png.size());
  if (!decoded) return "libpng rejected the file";
  if (decoded->width != width || decoded->height != height)
    return "size " + std::to_string(decoded->width) + "x" + std::to_string(decoded->height);
  if (decoded->rgba != expected) return "pixels differ";
  return {};
}

}  // namespace pointerscope_bench
