#include "frame_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

int32_t round_to_int32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

namespace {

uint64_t round_to_uint64(double value) {
  if (!(value > 0)) return 0;  // negative and NaN
  const double rounded = std::round(value);
  if (rounded >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(rounded);
}

int32_t even_at_least_two(int32_t value) {
  const int32_t even = value & ~1;
  return even < 2 ? 2 : even;
}

// Packed chroma has a row for every two luma rows (and one for a last odd row), each as wide as
// its luma row rounded up to whole Cb/Cr pairs. Only a width of 2^64 - 1 wraps the row bytes.
uint64_t chroma_rows(uint64_t height) { return height / 2 + height % 2; }
uint64_t chroma_row_bytes(uint64_t width) { return width + (width % 2); }

}  // namespace

StreamCaptureSize stream_capture_size(int32_t nativeWidth, int32_t nativeHeight, int32_t maxWidth, int32_t maxHeight) {
  if (nativeWidth < 1 || nativeHeight < 1) return {0, 0};
  double scale = 1;
  if (maxWidth >= 1 && nativeWidth > maxWidth) scale = std::min(static_cast<double>(maxWidth) / nativeWidth, 1.0);
  if (maxHeight >= 1 && nativeHeight > maxHeight && static_cast<double>(maxHeight) / nativeHeight < scale)
    scale = static_cast<double>(maxHeight) / nativeHeight;
  auto side = [scale](int32_t native) { return even_at_least_two(round_to_int32(scale * native)); };
  return {side(nativeWidth), side(nativeHeight)};
}

int32_t bounded_frame_rate(int32_t frameRate) { return std::clamp(frameRate, kMinFrameRate, kMaxFrameRate); }

FrameRect frame_rect_for(CGRect contentRect, double scale) {
  return {round_to_uint64(contentRect.origin.x * scale), round_to_uint64(contentRect.origin.y * scale),
          static_cast<uint64_t>(even_at_least_two(round_to_int32(contentRect.size.width * scale))),
          static_cast<uint64_t>(even_at_least_two(round_to_int32(contentRect.size.height * scale)))};
}

bool frame_rect_fits(const FrameRect& r, const PlaneGeometry& p) {
  // Each test is written so that it cannot overflow: the left side never exceeds the bound.
  if (p.luma_bytes_per_row < p.luma_width || p.chroma_bytes_per_row / 2 < p.chroma_width) return false;
  if (r.x > p.luma_width || r.width > p.luma_width - r.x) return false;
  if (r.y > p.luma_height || r.height > p.luma_height - r.y) return false;
  const uint64_t chromaRow = r.y / 2;
  const uint64_t chromaRows = chroma_rows(r.height);
  if (chromaRow > p.chroma_height || chromaRows > p.chroma_height - chromaRow) return false;
  const uint64_t chromaByte = r.x & ~uint64_t{1};
  const uint64_t chromaBytes = chroma_row_bytes(r.width);
  const uint64_t chromaRowBytes = p.chroma_width * 2;
  return chromaByte <= chromaRowBytes && chromaBytes <= chromaRowBytes - chromaByte;
}

std::optional<size_t> packed_nv12_size(uint64_t width, uint64_t height) {
  const uint64_t limit = std::numeric_limits<size_t>::max();
  if (width != 0 && height > limit / width) return std::nullopt;
  const uint64_t luma = width * height;
  const uint64_t chromaRowBytes = chroma_row_bytes(width);
  const uint64_t chromaRows = chroma_rows(height);
  if (chromaRowBytes < width || (chromaRowBytes != 0 && chromaRows > limit / chromaRowBytes)) return std::nullopt;
  const uint64_t chroma = chromaRowBytes * chromaRows;
  if (chroma > limit - luma) return std::nullopt;
  return static_cast<size_t>(luma + chroma);
}

void pack_nv12(const FrameData& f, uint8_t* out) {
  const uint8_t* luma = f.luma + f.y * f.luma_bytes_per_row + f.x;
  for (uint64_t row = 0; row < f.height; ++row) {
    std::memcpy(out, luma, f.width);
    out += f.width;
    luma += f.luma_bytes_per_row;
  }
  const uint64_t chromaRowBytes = chroma_row_bytes(f.width);
  const uint64_t chromaRows = chroma_rows(f.height);
  const uint8_t* chroma = f.chroma + (f.y / 2) * f.chroma_bytes_per_row + (f.x & ~uint64_t{1});
  for (uint64_t row = 0; row < chromaRows; ++row) {
    std::memcpy(out, chroma, chromaRowBytes);
    out += chromaRowBytes;
    chroma += f.chroma_bytes_per_row;
  }
}
