// ImageIO stand-in over real decoders: HEIF/HEIC (libheif), JPEG (libjpeg-turbo, with DCT scaling
// for thumbnails), PNG (libpng) and TIFF (libtiff); JPEG encoding at a quality.
//
// Sources read untrusted files. The format is taken from the content, never the name; only regular
// files are read (a FIFO or a device is refused without blocking); image headers are checked before
// any pixel memory is allocated: a side above kImageIOMaxSide or an area above kImageIOMaxPixels is
// refused, as are files above kImageIOMaxFileBytes. Thumbnails decode at reduced scale where the
// format allows (JPEG) and never hold more than one full-size decode otherwise.
//
// Decoded images are 8-bit sRGB, opaque: alpha is composited over black (what a JPEG of the image
// shows), 16-bit and 10-bit samples are reduced to 8 bits, and Display P3 and BT.2020 primaries
// declared by a HEIF colour profile are converted to sRGB.
#pragma once

#include <cstddef>

#include "macsim/coregraphics.h"
#include "macsim/corefoundation.h"
#include "macsim/corefoundation_url.h"
#include "macsim/export.h"

MACSIM_CF_TYPE(CGImageSource);
MACSIM_CF_TYPE(CGImageDestination);
using CGImageSourceRef = const CGImageSource*;
using CGImageDestinationRef = CGImageDestination*;

inline constexpr size_t kImageIOMaxSide = 32768;
inline constexpr size_t kImageIOMaxPixels = 40'000'000;  // above the largest system wallpapers (6K x 6K)
inline constexpr size_t kImageIOMaxFileBytes = 256u << 20;

// Thumbnail options (booleans, and a number of pixels).
MACSIM_API extern const CFStringRef kCGImageSourceCreateThumbnailFromImageAlways;
MACSIM_API extern const CFStringRef kCGImageSourceCreateThumbnailWithTransform;
MACSIM_API extern const CFStringRef kCGImageSourceThumbnailMaxPixelSize;
// Destination property: a number from 0.0 (smallest) to 1.0 (best).
MACSIM_API extern const CFStringRef kCGImageDestinationLossyCompressionQuality;

MACSIM_API CFTypeID CGImageSourceGetTypeID();
// A source on a file URL (the file is read now), or NULL when the URL is not a file URL, the file is
// not a readable regular file, is too large, or holds no format recognised by its content. Fault
// point "CGImageSourceCreateWithURL".
MACSIM_API CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
MACSIM_API CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef options);
// "public.heic", "public.jpeg", "public.png", "public.tiff".
MACSIM_API CFStringRef CGImageSourceGetType(CGImageSourceRef source);
MACSIM_API size_t CGImageSourceGetCount(CGImageSourceRef source);  // 1: the primary image
// The image scaled so that its longer side is at most the max pixel size (never enlarged; the full
// size without the option), turned upright by its EXIF or HEIF orientation with the transform
// option. NULL when the data cannot be decoded or the header is outside the limits. Fault point
// "CGImageSourceCreateThumbnailAtIndex".
MACSIM_API CGImageRef CGImageSourceCreateThumbnailAtIndex(CGImageSourceRef source, size_t index,
                                                          CFDictionaryRef options);

MACSIM_API CFTypeID CGImageDestinationGetTypeID();
// A destination writing into `data`; NULL for a type other than "public.jpeg" or a count other than
// 1. Fault point "CGImageDestinationCreateWithData".
MACSIM_API CGImageDestinationRef CGImageDestinationCreateWithData(CFMutableDataRef data, CFStringRef type,
                                                                  size_t count, CFDictionaryRef options);
MACSIM_API void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image,
                                           CFDictionaryRef properties);
// Encodes the added image (quality 0.75 unless given) and appends it to the data; false when no
// image was added or encoding failed. Fault point "CGImageDestinationFinalize" (null fault: false).
MACSIM_API bool CGImageDestinationFinalize(CGImageDestinationRef destination);
