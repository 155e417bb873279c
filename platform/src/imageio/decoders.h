// One decoder per format. Each checks the header against the size limits before it allocates
// pixel memory and returns an opaque 8-bit sRGB raster (not yet oriented or resized unless said).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "raster.h"

namespace macsim::imageio {

enum class Format { unknown, jpeg, png, tiff, heif };

// The format from the first bytes of the data.
Format sniff_format(std::span<const uint8_t> bytes);
std::string_view type_identifier(Format format);

struct Decoded {
  Raster raster;
  int orientation = 1;  // EXIF orientation still to apply (1: none)
};

// Decodes at a reduced DCT scale so that the longer side stays at least request.maxSide.
std::optional<Decoded> decode_jpeg(std::span<const uint8_t> bytes, const DecodeRequest& request);
std::optional<Decoded> decode_png(std::span<const uint8_t> bytes, const DecodeRequest& request);
std::optional<Decoded> decode_tiff(std::span<const uint8_t> bytes, const DecodeRequest& request);
// HEIF applies its own orientation (irot/imir) when request.applyOrientation.
std::optional<Decoded> decode_heif(std::span<const uint8_t> bytes, const DecodeRequest& request);

// The orientation in an EXIF block ("Exif\0\0" then TIFF), or 1.
int exif_orientation(std::span<const uint8_t> exif);

}  // namespace macsim::imageio
