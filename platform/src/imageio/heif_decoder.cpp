// HEIF/HEIC through libheif. The primary image's size (from its headers, transforms applied) is
// checked against the limits before decoding, and libheif's own size limit is set too. libheif
// applies the container's rotation and mirroring, reduces 10-bit and 12-bit samples to 8 bits, and
// converts YCbCr with the stream's matrix; declared wide-gamut primaries are converted here.
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../coregraphics/straight_alpha.h"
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

// The YCbCr-to-RGB weights of an nclx matrix, when this decoder converts it itself.
struct YCbCrMatrix {
  double kr, kb;
  bool fullRange;
};

std::optional<YCbCrMatrix> matrix_of(const heif_color_profile_nclx& nclx) {
  const bool full = nclx.full_range_flag != 0;
  switch (nclx.matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5: return YCbCrMatrix{0.2126, 0.0722, full};
    case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
    case heif_matrix_coefficients_ITU_R_BT_601_6: return YCbCrMatrix{0.299, 0.114, full};
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance: return YCbCrMatrix{0.2627, 0.0593, full};
    default: return std::nullopt;  // left to libheif's own conversion
  }
}

// The matrix the container declares, else the coded stream's, else libheif's default (BT.601,
// full range): the one libheif's own conversion would use.
std::optional<YCbCrMatrix> ycbcr_matrix_of(const heif_image_handle* handle, const heif_image* image) {
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
    nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok) nclx = nullptr;
  }
  if (!nclx) return YCbCrMatrix{0.299, 0.114, true};
  const auto m = matrix_of(*nclx);
  heif_nclx_color_profile_free(nclx);
  return m;
}

// Decodes to 8-bit 4:2:0 planes (what the codec produces: no full-size RGB copy is made) and
// area-averages luma and chroma into the output size before converting each output pixel to RGB.
// Nothing with `unsupported` set when the stream's matrix is one this decoder does not convert.
std::optional<Raster> decode_ycbcr(heif_image_handle* handle, const heif_decoding_options* options, int width,
                                   int height, size_t maxSide, bool& unsupported) {
  unsupported = false;
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle, &rawImage, heif_colorspace_YCbCr, heif_chroma_420, options).code != heif_error_Ok)
    return std::nullopt;
  std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
  int yStride = 0, cbStride = 0, crStride = 0;
  const uint8_t* yPlane = heif_image_get_plane_readonly(image.get(), heif_channel_Y, &yStride);
  const uint8_t* cbPlane = heif_image_get_plane_readonly(image.get(), heif_channel_Cb, &cbStride);
  const uint8_t* crPlane = heif_image_get_plane_readonly(image.get(), heif_channel_Cr, &crStride);
  const int w = heif_image_get_width(image.get(), heif_channel_Y);
  const int h = heif_image_get_height(image.get(), heif_channel_Y);
  if (!yPlane || !cbPlane || !crPlane || w != width || h != height) return std::nullopt;
  if (heif_image_get_bits_per_pixel(image.get(), heif_channel_Y) != 8) return std::nullopt;
  const int cw = heif_image_get_width(image.get(), heif_channel_Cb);
  const int ch = heif_image_get_height(image.get(), heif_channel_Cb);
  if (cw != (w + 1) / 2 || ch != (h + 1) / 2) return std::nullopt;
  const auto matrix = ycbcr_matrix_of(handle, image.get());
  if (!matrix) {
    unsupported = true;
    return std::nullopt;
  }
  const YCbCrMatrix& m = *matrix;

  size_t outW, outH;
  fitted_size(static_cast<size_t>(w), static_cast<size_t>(h), maxSide, outW, outH);
  Raster raster{outW, outH, std::vector<uint8_t>(outW * outH * 4)};
  const auto span = [](size_t i, size_t out, size_t in) {
    const size_t a = i * in / out;
    return std::pair<size_t, size_t>{a, std::max(a + 1, (i + 1) * in / out)};
  };
  std::vector<std::pair<size_t, size_t>> xs(outW), cxs(outW);
  for (size_t x = 0; x < outW; ++x) xs[x] = span(x, outW, static_cast<size_t>(w)), cxs[x] = span(x, outW, static_cast<size_t>(cw));
  std::vector<uint32_t> ySum(outW), cbSum(outW), crSum(outW);
  const double yScale = m.fullRange ? 1.0 : 255.0 / 219.0, yOffset = m.fullRange ? 0 : 16;
  const double cScale = m.fullRange ? 1.0 : 255.0 / 224.0;
  const double kg = 1 - m.kr - m.kb;
  for (size_t y = 0; y < outH; ++y) {
    const auto [y0, y1] = span(y, outH, static_cast<size_t>(h));
    const auto [c0, c1] = span(y, outH, static_cast<size_t>(ch));
    std::fill(ySum.begin(), ySum.end(), 0);
    std::fill(cbSum.begin(), cbSum.end(), 0);
    std::fill(crSum.begin(), crSum.end(), 0);
    for (size_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = yPlane + sy * static_cast<size_t>(yStride);
      for (size_t x = 0; x < outW; ++x)
        for (size_t sx = xs[x].first; sx < xs[x].second; ++sx) ySum[x] += row[sx];
    }
    for (size_t sy = c0; sy < c1; ++sy) {
      const uint8_t* cb = cbPlane + sy * static_cast<size_t>(cbStride);
      const uint8_t* cr = crPlane + sy * static_cast<size_t>(crStride);
      for (size_t x = 0; x < outW; ++x)
        for (size_t sx = cxs[x].first; sx < cxs[x].second; ++sx) cbSum[x] += cb[sx], crSum[x] += cr[sx];
    }
    uint8_t* out = raster.rgba.data() + y * outW * 4;
    for (size_t x = 0; x < outW; ++x) {
      const double luma = (ySum[x] / double((xs[x].second - xs[x].first) * (y1 - y0)) - yOffset) * yScale;
      const double n = double((cxs[x].second - cxs[x].first) * (c1 - c0));
      const double cb = (cbSum[x] / n - 128) * cScale, cr = (crSum[x] / n - 128) * cScale;
      const double r = luma + (2 - 2 * m.kr) * cr;
      const double b = luma + (2 - 2 * m.kb) * cb;
      const double g = (luma - m.kr * r - m.kb * b) / kg;
      out[x * 4] = static_cast<uint8_t>(std::clamp(std::lround(r), 0L, 255L));
      out[x * 4 + 1] = static_cast<uint8_t>(std::clamp(std::lround(g), 0L, 255L));
      out[x * 4 + 2] = static_cast<uint8_t>(std::clamp(std::lround(b), 0L, 255L));
      out[x * 4 + 3] = 255;
    }
  }
  return raster;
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
  if (!alpha) {
    bool unsupported = false;
    auto raster = decode_ycbcr(handle.get(), options.get(), width, height, request.maxSide, unsupported);
    if (raster) {
      convert_to_srgb(*raster, primaries_of(handle.get()));
      return Decoded{std::move(*raster), 1};
    }
    if (!unsupported) return std::nullopt;
  }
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
          sums[x * 4] += premultiply(p[0], a);
          sums[x * 4 + 1] += premultiply(p[1], a);
          sums[x * 4 + 2] += premultiply(p[2], a);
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
