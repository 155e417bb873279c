// Formats told apart by their first bytes: a file's name says nothing about what it holds.
#include <cstring>

#include "decoders.h"

namespace macsim::imageio {

Format sniff_format(std::span<const uint8_t> b) {
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::jpeg;
  if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return Format::png;
  if (b.size() >= 4 && (std::memcmp(b.data(), "II*\0", 4) == 0 || std::memcmp(b.data(), "MM\0*", 4) == 0))
    return Format::tiff;
  if (b.size() >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0) {
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    for (const char* brand : kBrands)
      if (std::memcmp(b.data() + 8, brand, 4) == 0) return Format::heif;
  }
  return Format::unknown;
}

std::string_view type_identifier(Format format) {
  switch (format) {
    case Format::jpeg: return "public.jpeg";
    case Format::png: return "public.png";
    case Format::tiff: return "public.tiff";
    case Format::heif: return "public.heic";
    case Format::unknown: break;
  }
  return "";
}

int exif_orientation(std::span<const uint8_t> exif) {
  if (exif.size() < 6 + 8 || std::memcmp(exif.data(), "Exif\0\0", 6) != 0) return 1;
  const std::span<const uint8_t> tiff = exif.subspan(6);
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const auto u16 = [&](size_t at) -> uint32_t {
    return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
  };
  const auto u32 = [&](size_t at) -> uint64_t { return little ? u16(at) | (uint64_t{u16(at + 2)} << 16) : (uint64_t{u16(at)} << 16) | u16(at + 2); };
  const uint64_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) return 1;
  const uint32_t entries = u16(ifd);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t at = ifd + 2 + uint64_t{i} * 12;
    if (at + 12 > tiff.size()) return 1;
    if (u16(at) == 0x0112) {
      const uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

}  // namespace macsim::imageio
