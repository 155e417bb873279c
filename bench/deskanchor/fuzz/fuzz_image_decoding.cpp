// libFuzzer target: the bytes are a wallpaper still; ImageIO decodes a thumbnail (format by
// content: JPEG, PNG, TIFF, HEIF) with the orientation applied, and the result is encoded as the
// decode job does.
#include <cstdint>

#include "macsim/imageio.h"
#include "still_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using macsim::CFRef;
  const auto bytes = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
  const auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(bytes.get(), nullptr));
  if (!source) return 0;
  const double maxSize = 256;
  const auto size_number = CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &maxSize));
  CFTypeRef keys[] = {kCGImageSourceCreateThumbnailFromImageAlways, kCGImageSourceCreateThumbnailWithTransform,
                      kCGImageSourceThumbnailMaxPixelSize};
  CFTypeRef values[] = {kCFBooleanTrue, kCFBooleanTrue, size_number.get()};
  const auto options = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(
      nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const auto image = CFRef<CGImageRef>::adopt(CGImageSourceCreateThumbnailAtIndex(source.get(), 0, options.get()));
  if (!image) return 0;
  if (CGImageGetWidth(image.get()) > 256 || CGImageGetHeight(image.get()) > 256) __builtin_trap();
  deskanchor::EncodeJpeg(image.get());
  return 0;
}
