#include "png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace macsim::testing {
namespace {

struct Source {
  const uint8_t* data;
  size_t length;
  size_t position;
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->length - source->position) png_error(png, "truncated");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

}  // namespace

std::optional<DecodedPng> decode_png(const uint8_t* data, size_t length) {
  if (length < 8 || png_sig_cmp(data, 0, 8) != 0) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  Source source{data, length, 0};
  // Everything libpng's longjmp may skip over lives on the heap, owned here.
  struct Work {
    DecodedPng out;
    std::vector<png_bytep> rows;
  };
  auto* work = new Work;
  DecodedPng* result = &work->out;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    delete work;
    return std::nullopt;
  }
  png_set_read_fn(png, &source, read_bytes);
  png_read_info(png, info);
  result->width = png_get_image_width(png, info);
  result->height = png_get_image_height(png, info);
  result->colorType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  result->rgba.resize(result->width * result->height * 4);
  work->rows.resize(result->height);
  for (size_t y = 0; y < result->height; ++y) work->rows[y] = result->rgba.data() + y * result->width * 4;
  png_read_image(png, work->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  DecodedPng decoded = std::move(work->out);
  delete work;
  return decoded;
}

std::vector<uint8_t> base64_decode(const std::string& text) {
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

}  // namespace macsim::testing
