// TIFF through libtiff, read from memory with its single-allocation cap set.
#include <tiffio.h>

#include <cstring>

#include "decoders.h"

namespace macsim::imageio {
namespace {

constexpr tmsize_t kTiffMaxSingleAllocation = 512 << 20;

struct Memory {
  std::span<const uint8_t> bytes;
  toff_t offset = 0;
};

tmsize_t read_proc(thandle_t h, void* out, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  if (size < 0 || m->offset > m->bytes.size()) return 0;
  const tmsize_t n = std::min<tmsize_t>(size, static_cast<tmsize_t>(m->bytes.size() - m->offset));
  std::memcpy(out, m->bytes.data() + m->offset, static_cast<size_t>(n));
  m->offset += static_cast<toff_t>(n);
  return n;
}
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  toff_t base = whence == SEEK_CUR ? m->offset : whence == SEEK_END ? m->bytes.size() : 0;
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  m->offset = base + offset;
  return m->offset;
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
int quiet_handler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

std::optional<Decoded> decode_tiff(std::span<const uint8_t> bytes, const DecodeRequest&) {
  Memory memory{bytes};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, quiet_handler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quiet_handler, nullptr);
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &memory, read_proc, write_proc, seek_proc, close_proc, size_proc,
                                nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  if (!tif) return std::nullopt;
  uint32_t width = 0, height = 0;
  std::optional<Decoded> out;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) &&
      size_allowed(width, height)) {
    Decoded decoded;
    // Rows are read in stored order and the orientation is applied with every other format's
    // (libtiff's own reorientation covers the mirrored orientations only, not the quarter turns).
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation != ORIENTATION_TOPLEFT)
      TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    decoded.orientation = orientation;
    decoded.raster.width = width;
    decoded.raster.height = height;
    decoded.raster.rgba.resize(size_t{width} * height * 4);
    // Rows come out top-left first, 4 bytes a pixel in R, G, B, A memory order, premultiplied.
    if (TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(decoded.raster.rgba.data()),
                                  ORIENTATION_TOPLEFT, 0)) {
      for (size_t i = 3; i < decoded.raster.rgba.size(); i += 4) decoded.raster.rgba[i] = 255;
      out = std::move(decoded);
    }
  }
  TIFFClose(tif);
  return out;
}

}  // namespace macsim::imageio
