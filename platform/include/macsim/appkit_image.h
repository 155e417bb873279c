// AppKit images: NSImage and its representations, bitmap representations with their pixel data and
// their TIFF (libtiff) and PNG (libpng) encodings, and the bitmap graphics context that an image is
// drawn into. Objective-C objects are shared_ptr-held C++ objects; nil is nullptr. Encoded data is
// handed out as CFData (NSData is toll-free bridged to it), owned by the returned handle.
//
// Pixel data of a bitmap representation: 8 bits a sample, RGB or RGBA interleaved, rows top to
// bottom. Alpha is premultiplied unless the bitmap format says NSBitmapFormatAlphaNonpremultiplied,
// as on the platform. Encodings are deterministic: the same pixels give the same bytes (no dates,
// no software names).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "macsim/corefoundation.h"
#include "macsim/coregraphics.h"
#include "macsim/export.h"

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;
using NSInteger = long;
using NSUInteger = unsigned long;

inline constexpr NSRect NSZeroRect = {{0, 0}, {0, 0}};

using NSBitmapFormat = NSUInteger;
enum : NSBitmapFormat {
  NSBitmapFormatAlphaFirst = 1 << 0,
  NSBitmapFormatAlphaNonpremultiplied = 1 << 1,
  NSBitmapFormatFloatingPointSamples = 1 << 2,
};

using NSBitmapImageFileType = NSUInteger;
enum : NSBitmapImageFileType {
  NSBitmapImageFileTypeTIFF = 0,
  NSBitmapImageFileTypeBMP = 1,
  NSBitmapImageFileTypeGIF = 2,
  NSBitmapImageFileTypeJPEG = 3,
  NSBitmapImageFileTypePNG = 4,
  NSBitmapImageFileTypeJPEG2000 = 5,
};

using NSCompositingOperation = NSUInteger;
enum : NSCompositingOperation {
  NSCompositingOperationClear = 0,
  NSCompositingOperationCopy = 1,
  NSCompositingOperationSourceOver = 2,
};

inline constexpr const char* NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace";
inline constexpr const char* NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace";

namespace macsim {
// One pixel, 8 bits a channel, alpha not premultiplied.
struct PixelRGBA {
  uint8_t r, g, b, a;
};
}  // namespace macsim

// ---- representations ----
class MACSIM_API NSImageRep {
 public:
  virtual ~NSImageRep() = default;
  NSSize size() const;
  void setSize(NSSize size);
  virtual NSInteger pixelsWide() const = 0;
  virtual NSInteger pixelsHigh() const = 0;
  virtual bool hasAlpha() const = 0;

  // What the representation shows at (u, v), fractions of its width and height from its top-left
  // corner, in [0, 1): how drawing and encoding read every kind of representation.
  virtual macsim::PixelRGBA colorAt(double u, double v) const = 0;
  // A copy that shares nothing with this one.
  virtual std::shared_ptr<NSImageRep> copy() const = 0;

 protected:
  explicit NSImageRep(NSSize size) : size_(size) {}
  NSImageRep(const NSImageRep& other);

 private:
  mutable std::mutex mutex_;
  NSSize size_;
};

class MACSIM_API NSBitmapImageRep : public NSImageRep {
 public:
  // initWithBitmapDataPlanes:pixelsWide:...: only `planes` NULL (the representation allocates its
  // own, zero-filled), 8 bits a sample, 3 samples (no alpha) or 4 (alpha last), not planar, an RGB
  // colour space, bytesPerRow 0 or at least the packed row, bitsPerPixel 0 or the packed pixel.
  // nullptr for any other layout, for a width or height below 1 and when the memory cannot be had.
  // Fault point "NSBitmapImageRep.initWithBitmapDataPlanes".
  static std::shared_ptr<NSBitmapImageRep> initWithBitmapDataPlanes(unsigned char** planes, NSInteger pixelsWide,
                                                                    NSInteger pixelsHigh, NSInteger bitsPerSample,
                                                                    NSInteger samplesPerPixel, bool hasAlpha,
                                                                    bool isPlanar, const std::string& colorSpaceName,
                                                                    NSBitmapFormat bitmapFormat, NSInteger bytesPerRow,
                                                                    NSInteger bitsPerPixel);
  // The same with the bitmap format 0 (alpha last, premultiplied).
  static std::shared_ptr<NSBitmapImageRep> initWithBitmapDataPlanes(unsigned char** planes, NSInteger pixelsWide,
                                                                    NSInteger pixelsHigh, NSInteger bitsPerSample,
                                                                    NSInteger samplesPerPixel, bool hasAlpha,
                                                                    bool isPlanar, const std::string& colorSpaceName,
                                                                    NSInteger bytesPerRow, NSInteger bitsPerPixel);

  NSInteger pixelsWide() const override { return pixelsWide_; }
  NSInteger pixelsHigh() const override { return pixelsHigh_; }
  bool hasAlpha() const override { return samplesPerPixel_ == 4; }
  NSInteger bitsPerSample() const { return 8; }
  NSInteger samplesPerPixel() const { return samplesPerPixel_; }
  NSInteger bitsPerPixel() const { return samplesPerPixel_ * 8; }
  NSInteger bytesPerRow() const { return bytesPerRow_; }
  NSBitmapFormat bitmapFormat() const { return bitmapFormat_; }
  const std::string& colorSpaceName() const { return colorSpaceName_; }
  bool isPlanar() const { return false; }
  unsigned char* bitmapData() { return data_.data(); }
  const unsigned char* bitmapData() const { return data_.data(); }

  // The representation encoded as a file of `fileType`; properties are ignored. PNG and TIFF are
  // supported; nullptr for other types. Fault point "NSBitmapImageRep.representationUsingType".
  macsim::CFRef<CFDataRef> representationUsingType(NSBitmapImageFileType fileType, CFDictionaryRef properties) const;
  // A one-page TIFF of the pixels. Fault point "NSBitmapImageRep.TIFFRepresentation".
  macsim::CFRef<CFDataRef> TIFFRepresentation() const;

  macsim::PixelRGBA colorAt(double u, double v) const override;
  std::shared_ptr<NSImageRep> copy() const override;

  // The stand-in's own way to make a representation of given pixels (for the world, host controls
  // and tests), without the checks and the fault point of initWithBitmapDataPlanes. Its size starts
  // at its pixel size, as the platform's does.
  NSBitmapImageRep(NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger samplesPerPixel, NSInteger bytesPerRow,
                   NSBitmapFormat bitmapFormat, std::string colorSpaceName, std::vector<uint8_t> data);

 private:
  NSInteger pixelsWide_, pixelsHigh_, samplesPerPixel_, bytesPerRow_;
  NSBitmapFormat bitmapFormat_;
  std::string colorSpaceName_;
  std::vector<uint8_t> data_;
};

// A representation without pixels of its own (a vector image or a drawing handler): it draws at any
// resolution. The stand-in gives its drawing as the colour at each point of its size.
class MACSIM_API NSCustomImageRep : public NSImageRep {
 public:
  using Painter = std::function<macsim::PixelRGBA(NSPoint pointFromTopLeft)>;
  NSCustomImageRep(NSSize size, Painter painter) : NSImageRep(size), painter_(std::move(painter)) {}

  NSInteger pixelsWide() const override { return 0; }  // resolution-independent, as on the platform
  NSInteger pixelsHigh() const override { return 0; }
  bool hasAlpha() const override { return true; }
  macsim::PixelRGBA colorAt(double u, double v) const override;
  std::shared_ptr<NSImageRep> copy() const override;

 private:
  Painter painter_;
};

// ---- images ----
class MACSIM_API NSImage {
 public:
  // initWithSize: an image without representations.
  explicit NSImage(NSSize size);
  // An image of one bitmap representation of `pixelWidth` x `pixelHeight` RGBA pixels (not
  // premultiplied, rows top to bottom) for a size of `size` points.
  NSImage(NSSize size, size_t pixelWidth, size_t pixelHeight, std::vector<uint8_t> rgba);

  NSSize size() const;
  void setSize(NSSize size);
  std::vector<std::shared_ptr<NSImageRep>> representations() const;
  void addRepresentation(std::shared_ptr<NSImageRep> rep);

  // All representations as one TIFF file, a page each in the image's order (a representation
  // without pixels is drawn at its point size); nullptr when there is nothing to write. Fault point
  // "NSImage.TIFFRepresentation".
  macsim::CFRef<CFDataRef> TIFFRepresentation() const;

  // Draws `fromRect` of the image (NSZeroRect: the whole image) into `rect` of the current graphics
  // context (NSGraphicsContext), in the context's coordinates (origin bottom-left, one unit a pixel),
  // sampling the representation whose pixel size suits the destination best. Nothing is drawn
  // without a current context. Fault point "NSImage.drawInRect" (a raise fault stands for a drawing
  // exception).
  void drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation op, CGFloat fraction, bool respectFlipped,
                  CFDictionaryRef hints) const;

  // A CGImage (+1 for the caller, as the platform's is autoreleased) of the first bitmap
  // representation, or of the image drawn at its point size; NULL when there is none. Fault point
  // "NSImage.CGImageForProposedRect". The rect and context are ignored here.
  CGImageRef CGImageForProposedRect(NSRect* proposedRect, const void* context, const void* hints) const;

  // A copy whose representations share nothing with these.
  std::shared_ptr<NSImage> copy() const;

 private:
  std::shared_ptr<NSImageRep> bestRepresentationFor(double pixelsWide, double pixelsHigh) const;

  mutable std::mutex mutex_;
  NSSize size_;
  std::vector<std::shared_ptr<NSImageRep>> reps_;
};

// ---- drawing ----
class MACSIM_API NSGraphicsContext {
 public:
  // A context drawing into `rep`; nullptr for a nil representation. Fault point
  // "NSGraphicsContext.graphicsContextWithBitmapImageRep".
  static std::shared_ptr<NSGraphicsContext> graphicsContextWithBitmapImageRep(std::shared_ptr<NSBitmapImageRep> rep);

  // The calling thread's current context and its saved states, as on the platform.
  static std::shared_ptr<NSGraphicsContext> currentContext();
  static void setCurrentContext(std::shared_ptr<NSGraphicsContext> context);
  static void saveGraphicsState();
  // Makes the context saved last current again; without a saved state it does nothing.
  static void restoreGraphicsState();
  // Saved states on the calling thread: tests prove that every save was restored.
  static size_t savedStateDepth();

  bool isFlipped() const { return false; }
  const std::shared_ptr<NSBitmapImageRep>& bitmap() const { return bitmap_; }

  explicit NSGraphicsContext(std::shared_ptr<NSBitmapImageRep> bitmap) : bitmap_(std::move(bitmap)) {}

 private:
  std::shared_ptr<NSBitmapImageRep> bitmap_;
};
