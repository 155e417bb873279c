// PNG through libpng, with its user limits on size and chunk memory set before the header is read.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "decoders.h"

namespace macsim::imageio {
namespace {

constexpr png_alloc_size_t kPngMaxChunkBytes = 16u << 20;  // text, ICC and other ancillary chunks
constexpr png_uint_32 kPngMaxCachedChunks = 1000;

struct Reader {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (length > reader->bytes.size() - reader->offset) png_error(png, "truncated");
  std::memcpy(out, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

}  // namespace

std::optional<Decoded> decode_png(std::span<const uint8_t> bytes, const DecodeRequest&) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  // As with JPEG: what has a destructor lives on the heap behind a volatile pointer, since a
  // longjmp out of libpng skips the destructors of this frame.
  struct Work {
    Decoded decoded;
    std::vector<png_bytep> rows;
  };
  Work* volatile work = nullptr;
  Reader reader{bytes};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    delete work;
    return std::nullopt;
  }
  png_set_user_limits(png, kImageIOMaxSide, kImageIOMaxSide);
  png_set_chunk_malloc_max(png, kPngMaxChunkBytes);
  png_set_chunk_cache_max(png, kPngMaxCachedChunks);
  png_set_read_fn(png, &reader, read_bytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!size_allowed(width, height)) png_error(png, "too large");
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected layout");
  work = new Work;
  Raster& raster = work->decoded.raster;
  raster.width = width;
  raster.height = height;
  raster.rgba.resize(raster.width * raster.height * 4);
  work->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) work->rows[y] = raster.rgba.data() + size_t{y} * width * 4;
  png_read_image(png, work->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  flatten_alpha(raster.rgba);
  std::optional<Decoded> out(std::move(work->decoded));
  delete work;
  return out;
}

}  // namespace macsim::imageio
