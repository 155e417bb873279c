// JPEG through libjpeg-turbo: the header is read and checked first, then the image is decoded at
// the smallest DCT scale (1/8 to 8/8) that still covers the requested size, so a large photo is
// never held at full resolution for a thumbnail.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include "decoders.h"

namespace macsim::imageio {
namespace {

// Bounds libjpeg's own working memory (progressive images keep every coefficient).
constexpr long kJpegMaxWorkingMemory = 384L << 20;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void on_message(j_common_ptr, int) {}  // warnings are not printed: the input is untrusted

}  // namespace

std::optional<Decoded> decode_jpeg(std::span<const uint8_t> bytes, const DecodeRequest& request) {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.emit_message = on_message;
  // Everything with a destructor that lives across libjpeg calls is on the heap behind a volatile
  // pointer: a longjmp must not skip a destructor in this frame.
  struct Work {
    Decoded decoded;
    std::vector<uint8_t> cmykRow;
  };
  Work* volatile work = nullptr;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete work;
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kJpegMaxWorkingMemory;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (!size_allowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  int orientation = 1;
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) orientation = exif_orientation({m->data, m->data_length});

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  cinfo.dct_method = JDCT_ISLOW;
  if (request.maxSide > 0) {
    const size_t longer = std::max(cinfo.image_width, cinfo.image_height);
    unsigned num = 8;
    while (num > 1 && longer * (num - 1) / 8 >= request.maxSide) --num;
    cinfo.scale_num = num;
    cinfo.scale_denom = 8;
  }
  jpeg_start_decompress(&cinfo);
  work = new Work;
  work->decoded.orientation = orientation;
  Raster& raster = work->decoded.raster;
  raster.width = cinfo.output_width;
  raster.height = cinfo.output_height;
  raster.rgba.resize(raster.width * raster.height * 4);
  work->cmykRow.resize(cmyk ? raster.width * 4 : 0);
  uint8_t* const cmykRow = work->cmykRow.data();
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = raster.rgba.data() + cinfo.output_scanline * raster.width * 4;
    JSAMPROW rows[1] = {cmyk ? cmykRow : row};
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (cmyk) {
      // Adobe writes CMYK inverted: each stored value is already 255 - ink.
      for (size_t x = 0; x < raster.width; ++x) {
        const uint32_t k = cmykRow[x * 4 + 3];
        for (int c = 0; c < 3; ++c) row[x * 4 + c] = static_cast<uint8_t>(cmykRow[x * 4 + c] * k / 255);
        row[x * 4 + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::optional<Decoded> out(std::move(work->decoded));
  delete work;
  return out;
}

}  // namespace macsim::imageio
