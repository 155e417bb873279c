// TIFF files written by libtiff into memory. Only tags that follow from the pixels are written (no
// date, no software name), so equal images give equal bytes: callers compare and hash them.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "image_encoding.h"

namespace macsim {
namespace {

struct MemoryFile {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t available = file->position < file->bytes.size() ? file->bytes.size() - file->position : 0;
  const size_t n = std::min(available, static_cast<size_t>(size));
  std::memcpy(buffer, file->bytes.data() + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_proc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t end = file->position + static_cast<size_t>(size);
  if (end > file->bytes.size()) file->bytes.resize(end);
  std::memcpy(file->bytes.data() + file->position, buffer, static_cast<size_t>(size));
  file->position = end;
  return size;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
  file->position = static_cast<size_t>(base + offset);
  return file->position;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// libtiff reports through global handlers; a failed encoding is reported by its result instead.
void quiet_handler(const char*, const char*, va_list) {}

bool write_page(TIFF* tiff, const BitmapPixels& page) {
  const bool alpha = page.samplesPerPixel == 4;
  const auto dpi = static_cast<float>(72.0 * page.pixelsPerPoint);
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height)) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(page.samplesPerPixel)) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height)) &&
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi) && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi) &&
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (ok && alpha) {
    const uint16_t extra = page.premultiplied ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const size_t rowBytes = page.width * page.samplesPerPixel;
  std::vector<uint8_t> row(rowBytes);
  for (size_t y = 0; ok && y < page.height; ++y) {
    std::memcpy(row.data(), page.data + y * page.bytesPerRow, rowBytes);
    ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  return ok && TIFFWriteDirectory(tiff);
}

}  // namespace

std::optional<std::vector<uint8_t>> encode_tiff(const std::vector<BitmapPixels>& pages) {
  if (pages.empty()) return std::nullopt;
  static const bool quieted = [] {
    TIFFSetErrorHandler(quiet_handler);
    TIFFSetWarningHandler(quiet_handler);
    return true;
  }();
  (void)quieted;
  MemoryFile file;
  TIFF* tiff = TIFFClientOpen("memory", "wl", &file, read_proc, write_proc, seek_proc, close_proc, size_proc, map_proc,
                              unmap_proc);
  if (!tiff) return std::nullopt;
  bool ok = true;
  for (const BitmapPixels& page : pages) {
    if (!(ok = write_page(tiff, page))) break;
  }
  TIFFClose(tiff);
  if (!ok) return std::nullopt;
  return std::move(file.bytes);
}

}  // namespace macsim
