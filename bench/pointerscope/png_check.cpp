#include "png_check.h"

#include "cursor_geometry.h"
#include "png_reader.h"

namespace pointerscope_bench {
namespace {

std::vector<uint8_t> Base64Decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) break;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if ((count += 6) >= 8) out.push_back(static_cast<uint8_t>(bits >> (count -= 8)));
  }
  return out;
}

}  // namespace

std::string CheckShownCursorPng(size_t width, size_t height, const std::vector<uint8_t>& expected) {
  const pointerscope::CursorImage image = pointerscope::GetCurrentCursorImage();
  if (!image.error.empty()) return "no image: " + image.error;
  const auto png = Base64Decode(image.imageData);
  const auto decoded = macsim::testing::decode_png(png.data(), png.size());
  if (!decoded) return "libpng rejected the file";
  if (decoded->width != width || decoded->height != height)
    return "size " + std::to_string(decoded->width) + "x" + std::to_string(decoded->height);
  if (decoded->rgba != expected) return "pixels differ";
  return {};
}

}  // namespace pointerscope_bench
