// Image representations: bitmaps with their own pixels and resolution-independent custom ones.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "image_encoding.h"
#include "../coregraphics/straight_alpha.h"
#include "macsim/appkit_image.h"
#include "macsim/faults.h"

namespace {

// The most memory a bitmap may ask for; a larger one fails as an allocation would.
constexpr size_t kMaxBitmapBytes = size_t{1} << 31;

size_t pixel_index(double fraction, NSInteger count) {
  const auto i = static_cast<long>(std::floor(fraction * static_cast<double>(count)));
  return static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(count) - 1));
}

macsim::CFRef<CFDataRef> as_data(const std::optional<std::vector<uint8_t>>& bytes) {
  if (!bytes) return {};
  return macsim::CFRef<CFDataRef>::adopt(
      CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size())));
}

}  // namespace

NSImageRep::NSImageRep(const NSImageRep& other) : size_(other.size()) {}

NSSize NSImageRep::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void NSImageRep::setSize(NSSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

NSBitmapImageRep::NSBitmapImageRep(NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger samplesPerPixel,
                                   NSInteger bytesPerRow, NSBitmapFormat bitmapFormat, std::string colorSpaceName,
                                   std::vector<uint8_t> data)
    : NSImageRep(NSSize{static_cast<double>(pixelsWide), static_cast<double>(pixelsHigh)}),
      pixelsWide_(pixelsWide),
      pixelsHigh_(pixelsHigh),
      samplesPerPixel_(samplesPerPixel),
      bytesPerRow_(bytesPerRow),
      bitmapFormat_(bitmapFormat),
      colorSpaceName_(std::move(colorSpaceName)),
      data_(std::move(data)) {
  data_.resize(static_cast<size_t>(bytesPerRow_ * pixelsHigh_), 0);
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::initWithBitmapDataPlanes(
    unsigned char** planes, NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger bitsPerSample,
    NSInteger samplesPerPixel, bool hasAlpha, bool isPlanar, const std::string& colorSpaceName,
    NSBitmapFormat bitmapFormat, NSInteger bytesPerRow, NSInteger bitsPerPixel) {
  if (macsim::fault_point("NSBitmapImageRep.initWithBitmapDataPlanes").is_null()) return nullptr;
  const bool rgb = colorSpaceName == NSCalibratedRGBColorSpace || colorSpaceName == NSDeviceRGBColorSpace;
  const bool layout = planes == nullptr && bitsPerSample == 8 && !isPlanar && rgb &&
                      (samplesPerPixel == 4 ? hasAlpha : samplesPerPixel == 3 && !hasAlpha) &&
                      (bitmapFormat & (NSBitmapFormatAlphaFirst | NSBitmapFormatFloatingPointSamples)) == 0;
  if (!layout || pixelsWide < 1 || pixelsHigh < 1) return nullptr;
  if (pixelsWide > std::numeric_limits<int32_t>::max() / 4) return nullptr;
  const NSInteger packedRow = pixelsWide * samplesPerPixel;
  if (bytesPerRow == 0) bytesPerRow = packedRow;
  if (bytesPerRow < packedRow || (bitsPerPixel != 0 && bitsPerPixel != samplesPerPixel * 8)) return nullptr;
  if (static_cast<size_t>(pixelsHigh) > kMaxBitmapBytes / static_cast<size_t>(bytesPerRow)) return nullptr;
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(bytesPerRow * pixelsHigh), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return std::make_shared<NSBitmapImageRep>(pixelsWide, pixelsHigh, samplesPerPixel, bytesPerRow, bitmapFormat,
                                            colorSpaceName, std::move(data));
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::initWithBitmapDataPlanes(
    unsigned char** planes, NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger bitsPerSample,
    NSInteger samplesPerPixel, bool hasAlpha, bool isPlanar, const std::string& colorSpaceName, NSInteger bytesPerRow,
    NSInteger bitsPerPixel) {
  return initWithBitmapDataPlanes(planes, pixelsWide, pixelsHigh, bitsPerSample, samplesPerPixel, hasAlpha, isPlanar,
                                  colorSpaceName, 0, bytesPerRow, bitsPerPixel);
}

namespace {
macsim::BitmapPixels pixels_of(const NSBitmapImageRep& rep) {
  macsim::BitmapPixels p;
  p.width = static_cast<size_t>(rep.pixelsWide());
  p.height = static_cast<size_t>(rep.pixelsHigh());
  p.samplesPerPixel = static_cast<size_t>(rep.samplesPerPixel());
  p.bytesPerRow = static_cast<size_t>(rep.bytesPerRow());
  p.premultiplied = (rep.bitmapFormat() & NSBitmapFormatAlphaNonpremultiplied) == 0;
  p.data = rep.bitmapData();
  const NSSize size = rep.size();
  p.pixelsPerPoint = size.width > 0 ? static_cast<double>(rep.pixelsWide()) / size.width : 1;
  return p;
}
}  // namespace

macsim::CFRef<CFDataRef> NSBitmapImageRep::representationUsingType(NSBitmapImageFileType fileType,
                                                                   CFDictionaryRef) const {
  if (macsim::fault_point("NSBitmapImageRep.representationUsingType").is_null()) return {};
  if (fileType == NSBitmapImageFileTypePNG) return as_data(macsim::encode_png(pixels_of(*this)));
  if (fileType == NSBitmapImageFileTypeTIFF) return as_data(macsim::encode_tiff({pixels_of(*this)}));
  return {};
}

macsim::CFRef<CFDataRef> NSBitmapImageRep::TIFFRepresentation() const {
  if (macsim::fault_point("NSBitmapImageRep.TIFFRepresentation").is_null()) return {};
  return as_data(macsim::encode_tiff({pixels_of(*this)}));
}

macsim::PixelRGBA NSBitmapImageRep::colorAt(double u, double v) const {
  const uint8_t* p = data_.data() + pixel_index(v, pixelsHigh_) * static_cast<size_t>(bytesPerRow_) +
                     pixel_index(u, pixelsWide_) * static_cast<size_t>(samplesPerPixel_);
  if (samplesPerPixel_ == 3) return {p[0], p[1], p[2], 255};
  if ((bitmapFormat_ & NSBitmapFormatAlphaNonpremultiplied) || p[3] == 0 || p[3] == 255)
    return {p[0], p[1], p[2], p[3]};
  return {macsim::unpremultiply(p[0], p[3]), macsim::unpremultiply(p[1], p[3]), macsim::unpremultiply(p[2], p[3]), p[3]};
}

std::shared_ptr<NSImageRep> NSBitmapImageRep::copy() const {
  auto rep = std::make_shared<NSBitmapImageRep>(pixelsWide_, pixelsHigh_, samplesPerPixel_, bytesPerRow_,
                                                bitmapFormat_, colorSpaceName_, data_);
  rep->setSize(size());
  return rep;
}

macsim::PixelRGBA NSCustomImageRep::colorAt(double u, double v) const {
  const NSSize s = size();
  return painter_ ? painter_(NSPoint{u * s.width, v * s.height}) : macsim::PixelRGBA{0, 0, 0, 0};
}

std::shared_ptr<NSImageRep> NSCustomImageRep::copy() const {
  return std::make_shared<NSCustomImageRep>(size(), painter_);
}
