// HEIF/HEIC through libheif. The primary image's size (from its headers, transforms applied) is
// checked against the limits before decoding, and libheif's own size limit is set too. libheif
// applies the container's rotation and mirroring, reduces 10-bit and 12-bit samples to 8 bits, and
// converts YCbCr with the stream's matrix; declared wide-gamut primaries are converted here.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>

#include "decoders.h"
#include "hevc_parameter_sets.h"

namespace macsim::imageio {
namespace {

constexpr int kHeifDecodingThreads = 2;
// libheif applies its limit to each side of every size it reads, a grid's output size included
// (which the primary image's header does not show); 8K pictures pass, a grid canvas stays bounded.
constexpr int kHeifSizeLimit = 8192;
// Coded pictures are whole coding blocks (up to 64 luma samples), cropped to the image afterwards.
constexpr uint32_t kCodingBlockSlack = 64;

struct ContextDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

Primaries primaries_of(const heif_image_handle* handle) {
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) return Primaries::sRGB;
  const auto p = nclx->color_primaries;
  heif_nclx_color_profile_free(nclx);
  if (p == heif_color_primaries_SMPTE_EG_432_1) return Primaries::displayP3;
  if (p == heif_color_primaries_ITU_R_BT_2020_2_and_2100_0) return Primaries::bt2020;
  return Primaries::sRGB;
}

}  // namespace

std::optional<Decoded> decode_heif(std::span<const uint8_t> bytes, const DecodeRequest& request) {
  std::unique_ptr<heif_context, ContextDeleter> ctx(heif_context_alloc());
  if (!ctx) return std::nullopt;
  heif_context_set_maximum_image_size_limit(ctx.get(), kHeifSizeLimit);
  // Decodes run several at a time on the global queues; each keeps to a few threads.
  heif_context_set_max_decoding_threads(ctx.get(), kHeifDecodingThreads);
  if (heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok) return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 || !size_allowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return std::nullopt;

  // The decoder allocates what the coded stream's parameter sets declare: a picture (a whole image,
  // or one tile of a grid) larger than the checked header allows is refused before decoding.
  bool malformed = false;
  const uint32_t longest = static_cast<uint32_t>(std::max(width, height)) + kCodingBlockSlack;
  for (const CodedSize& coded : hevc_coded_sizes(bytes, malformed))
    if (coded.width > longest || coded.height > longest || !size_allowed(coded.width, coded.height)) return std::nullopt;
  if (malformed) return std::nullopt;

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  options->ignore_transformations = request.applyOrientation ? 0 : 1;
  options->convert_hdr_to_8bit = 1;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
          .code != heif_error_Ok)
    return std::nullopt;
  std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
  int stride = 0;
  const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  // The coded stream may claim another size than the container's header; a file whose two sizes
  // disagree is not decoded further (its header was what the limits were checked against).
  const bool sameSize = (w == width && h == height) || (!request.applyOrientation && w == height && h == width);
  if (!pixels || !sameSize) return std::nullopt;
  const int channels = alpha ? 4 : 3;
  if (heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != channels * 8) return std::nullopt;

  // Scaled straight from libheif's planes, so that the full-size image exists only once.
  Decoded decoded;
  size_t outW, outH;
  fitted_size(static_cast<size_t>(w), static_cast<size_t>(h), request.maxSide, outW, outH);
  Raster& raster = decoded.raster;
  raster = Raster{outW, outH, std::vector<uint8_t>(outW * outH * 4)};
  std::vector<uint32_t> sums(outW * 4);
  std::vector<size_t> x0(outW), x1(outW);
  for (size_t x = 0; x < outW; ++x) {
    x0[x] = x * static_cast<size_t>(w) / outW;
    x1[x] = std::max(x0[x] + 1, (x + 1) * static_cast<size_t>(w) / outW);
  }
  for (size_t y = 0; y < outH; ++y) {
    const size_t y0 = y * static_cast<size_t>(h) / outH;
    const size_t y1 = std::max(y0 + 1, (y + 1) * static_cast<size_t>(h) / outH);
    std::fill(sums.begin(), sums.end(), 0);
    for (size_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = pixels + sy * static_cast<size_t>(stride);
      for (size_t x = 0; x < outW; ++x) {
        for (size_t sx = x0[x]; sx < x1[x]; ++sx) {
          const uint8_t* p = row + sx * channels;
          const uint32_t a = alpha ? p[3] : 255;
          // Straight alpha composited over black as the pixels are summed.
          sums[x * 4] += (p[0] * a + 127) / 255;
          sums[x * 4 + 1] += (p[1] * a + 127) / 255;
          sums[x * 4 + 2] += (p[2] * a + 127) / 255;
        }
      }
    }
    uint8_t* out = raster.rgba.data() + y * outW * 4;
    for (size_t x = 0; x < outW; ++x) {
      const uint32_t n = static_cast<uint32_t>((x1[x] - x0[x]) * (y1 - y0));
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<uint8_t>((sums[x * 4 + c] + n / 2) / n);
      out[x * 4 + 3] = 255;
    }
  }
  convert_to_srgb(raster, primaries_of(handle.get()));
  return decoded;
}

}  // namespace macsim::imageio
