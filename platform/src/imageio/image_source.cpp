// CGImageSource: a file or data read once, its format told by content, and thumbnails decoded at
// the size asked for.
#include <cmath>

#include "../corefoundation/cf_types.h"
#include "decoders.h"
#include "macsim/faults.h"
#include "macsim/foundation_files.h"

const CFStringRef kCGImageSourceCreateThumbnailFromImageAlways = CFSTR("kCGImageSourceCreateThumbnailFromImageAlways");
const CFStringRef kCGImageSourceCreateThumbnailWithTransform = CFSTR("kCGImageSourceCreateThumbnailWithTransform");
const CFStringRef kCGImageSourceThumbnailMaxPixelSize = CFSTR("kCGImageSourceThumbnailMaxPixelSize");

namespace {

using macsim::imageio::Format;

struct ImageSourceImpl final : CGImageSource {
  ImageSourceImpl(std::vector<uint8_t> data, Format format)
      : CGImageSource(CGImageSourceGetTypeID()), bytes(std::move(data)), format(format) {}
  const std::vector<uint8_t> bytes;
  const Format format;
};

const ImageSourceImpl* as_source(CGImageSourceRef source) {
  return macsim::cf_cast<ImageSourceImpl>(source, CGImageSourceGetTypeID(), "CGImageSource");
}

CGImageSourceRef make_source(std::vector<uint8_t> bytes) {
  const Format format = macsim::imageio::sniff_format(bytes);
  if (format == Format::unknown) return nullptr;
  return new ImageSourceImpl(std::move(bytes), format);
}

bool option_true(CFDictionaryRef options, CFStringRef key) {
  CFTypeRef v = options ? CFDictionaryGetValue(options, key) : nullptr;
  return v && CFGetTypeID(v) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(v));
}

size_t max_pixel_size(CFDictionaryRef options) {
  CFTypeRef v = options ? CFDictionaryGetValue(options, kCGImageSourceThumbnailMaxPixelSize) : nullptr;
  if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return 0;
  double size = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberFloat64Type, &size);
  if (!(size >= 1)) return 0;
  return static_cast<size_t>(std::min(std::floor(size), static_cast<double>(kImageIOMaxSide)));
}

}  // namespace

CFTypeID CGImageSourceGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CGImageSource");
  return id;
}

CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef) {
  if (macsim::fault_point("CGImageSourceCreateWithURL").is_null() || !url) return nullptr;
  const auto path = macsim::CFRef<CFStringRef>::adopt(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  if (!path) return nullptr;
  auto bytes = macsim::read_regular_file(macsim::cf_string(path.get()), kImageIOMaxFileBytes);
  if (!bytes) return nullptr;
  return make_source(std::move(*bytes));
}

CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef) {
  if (macsim::fault_point("CGImageSourceCreateWithData").is_null() || !data) return nullptr;
  const uint8_t* p = CFDataGetBytePtr(data);
  return make_source(std::vector<uint8_t>(p, p + CFDataGetLength(data)));
}

CFStringRef CGImageSourceGetType(CGImageSourceRef source) {
  const std::string type(macsim::imageio::type_identifier(as_source(source)->format));
  return macsim::cf_constant_string(type.c_str());
}

size_t CGImageSourceGetCount(CGImageSourceRef source) {
  as_source(source);
  return 1;
}

CGImageRef CGImageSourceCreateThumbnailAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options) {
  if (macsim::fault_point("CGImageSourceCreateThumbnailAtIndex").is_null()) return nullptr;
  const auto* s = as_source(source);
  if (index != 0) return nullptr;
  using namespace macsim::imageio;
  const DecodeRequest request{max_pixel_size(options), option_true(options, kCGImageSourceCreateThumbnailWithTransform)};
  std::optional<Decoded> decoded;
  switch (s->format) {
    case Format::jpeg: decoded = decode_jpeg(s->bytes, request); break;
    case Format::png: decoded = decode_png(s->bytes, request); break;
    case Format::tiff: decoded = decode_tiff(s->bytes, request); break;
    case Format::heif: decoded = decode_heif(s->bytes, request); break;
    case Format::unknown: break;
  }
  if (!decoded) return nullptr;
  size_t w, h;
  fitted_size(decoded->raster.width, decoded->raster.height, request.maxSide, w, h);
  const int orientation = decoded->orientation;
  Raster raster = w == decoded->raster.width && h == decoded->raster.height ? std::move(decoded->raster)
                                                                              : resize(decoded->raster, w, h);
  decoded.reset();
  if (request.applyOrientation) raster = oriented(std::move(raster), orientation);
  return make_image(std::move(raster));
}
