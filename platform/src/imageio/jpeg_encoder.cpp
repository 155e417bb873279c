// CGImageDestination for "public.jpeg": libjpeg-turbo writing baseline JPEG with 4:2:0 chroma.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../coregraphics/cg_image.h"
#include "../coregraphics/straight_alpha.h"
#include "../corefoundation/cf_types.h"
#include "macsim/faults.h"
#include "macsim/imageio.h"
#include "raster.h"

const CFStringRef kCGImageDestinationLossyCompressionQuality = CFSTR("kCGImageDestinationLossyCompressionQuality");

namespace {

constexpr double kDefaultQuality = 0.75;

struct DestinationImpl final : CGImageDestination {
  explicit DestinationImpl(CFMutableDataRef out) : CGImageDestination(CGImageDestinationGetTypeID()), data(macsim::CFRef<CFMutableDataRef>::retain(out)) {}
  macsim::CFRef<CFMutableDataRef> data;
  macsim::CFRef<CGImageRef> image;
  double quality = kDefaultQuality;
  bool finalized = false;
};

DestinationImpl* as_destination(CGImageDestinationRef d) {
  return const_cast<DestinationImpl*>(
      macsim::cf_cast<DestinationImpl>(d, CGImageDestinationGetTypeID(), "CGImageDestination"));
}

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};
[[noreturn]] void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void on_message(j_common_ptr, int) {}

// Encodes RGBA rows (alpha composited over black) into a malloc'd buffer.
bool encode(const macsim::CGImageImpl& image, double quality, unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct cinfo{};
  ErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.emit_message = on_message;
  uint8_t* volatile row = nullptr;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(row);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  row = static_cast<uint8_t*>(std::malloc(image.width * 3));
  if (!row) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = image.pixels.data() + cinfo.next_scanline * image.bytesPerRow;
    for (size_t x = 0; x < image.width; ++x) {
      const uint32_t a = image.opaque ? 255 : src[x * 4 + 3];
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = macsim::premultiply(src[x * 4 + c], a);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(row);
  return true;
}

}  // namespace

CFTypeID CGImageDestinationGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CGImageDestination");
  return id;
}

CGImageDestinationRef CGImageDestinationCreateWithData(CFMutableDataRef data, CFStringRef type, size_t count,
                                                       CFDictionaryRef) {
  if (macsim::fault_point("CGImageDestinationCreateWithData").is_null()) return nullptr;
  if (!data || !type || count != 1 || macsim::cf_string(type) != "public.jpeg") return nullptr;
  return new DestinationImpl(data);
}

void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image, CFDictionaryRef properties) {
  auto* d = as_destination(destination);
  if (!image || d->image) return;
  d->image = macsim::CFRef<CGImageRef>::retain(image);
  CFTypeRef q = properties ? CFDictionaryGetValue(properties, kCGImageDestinationLossyCompressionQuality) : nullptr;
  if (q && CFGetTypeID(q) == CFNumberGetTypeID()) CFNumberGetValue(static_cast<CFNumberRef>(q), kCFNumberFloat64Type, &d->quality);
}

bool CGImageDestinationFinalize(CGImageDestinationRef destination) {
  if (macsim::fault_point("CGImageDestinationFinalize").is_null()) return false;
  auto* d = as_destination(destination);
  if (!d->image || d->finalized) return false;
  d->finalized = true;
  const auto* image = macsim::as_image(d->image.get(), "CGImageDestinationFinalize");
  if (image->width == 0 || image->height == 0 || image->width > 65500 || image->height > 65500) return false;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = encode(*image, d->quality, &out, &size);
  if (ok) CFDataAppendBytes(d->data.get(), out, static_cast<CFIndex>(size));
  std::free(out);
  return ok;
}
