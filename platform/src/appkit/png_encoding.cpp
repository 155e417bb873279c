// PNG files written by libpng into memory, without time or text chunks.
#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "image_encoding.h"
#include "../coregraphics/straight_alpha.h"

namespace macsim {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

// Rows as PNG wants them: alpha not premultiplied.
std::vector<uint8_t> straight_rows(const BitmapPixels& bitmap) {
  const size_t rowBytes = bitmap.width * bitmap.samplesPerPixel;
  std::vector<uint8_t> rows(rowBytes * bitmap.height);
  for (size_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* in = bitmap.data + y * bitmap.bytesPerRow;
    uint8_t* out = rows.data() + y * rowBytes;
    std::copy(in, in + rowBytes, out);
    if (bitmap.samplesPerPixel != 4 || !bitmap.premultiplied) continue;
    for (size_t x = 0; x < bitmap.width; ++x) {
      uint8_t* p = out + x * 4;
      for (int c = 0; c < 3; ++c) p[c] = unpremultiply(p[c], p[3]);
    }
  }
  return rows;
}

}  // namespace

std::optional<std::vector<uint8_t>> encode_png(const BitmapPixels& bitmap) {
  if (bitmap.width == 0 || bitmap.height == 0 || !bitmap.data) return std::nullopt;
  std::vector<uint8_t> rows = straight_rows(bitmap);
  std::vector<png_bytep> rowPointers(bitmap.height);
  for (size_t y = 0; y < bitmap.height; ++y) rowPointers[y] = rows.data() + y * bitmap.width * bitmap.samplesPerPixel;

  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  // libpng reports errors by longjmp; nothing with a destructor is created below this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 8,
               bitmap.samplesPerPixel == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace macsim
