// RGBA content into a 420 pixel buffer with libswscale: scaling and colour conversion in one pass.
extern "C" {
#include <libswscale/swscale.h>
}

#include "pixel_buffer_impl.h"

namespace macsim {
namespace {

// Each thread keeps its last scaler: a stream draws every changed frame at the same sizes, and
// setting one up (filter tables, buffers) costs more than many a frame's scaling.
struct ThreadScaler {
  SwsContext* context = nullptr;
  ~ThreadScaler() { sws_freeContext(context); }
};

SwsContext* scaler(int width, int height, int drawWidth, int drawHeight) {
  thread_local ThreadScaler cached;
  cached.context = sws_getCachedContext(cached.context, width, height, AV_PIX_FMT_RGBA, drawWidth, drawHeight,
                                        AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
  return cached.context;
}

}  // namespace

bool pixel_buffer_draw_rgba(CVPixelBufferRef buffer, const uint8_t* rgba, size_t width, size_t height,
                            size_t bytesPerRow, size_t drawWidth, size_t drawHeight) {
  auto* b = as_pixel_buffer(buffer);
  if (!b || !rgba || width == 0 || height == 0 || drawWidth < 2 || drawHeight < 2 || drawWidth > b->width ||
      drawHeight > b->height || bytesPerRow < width * 4 || width > 65536 || height > 65536)
    return false;
  SwsContext* context = scaler(static_cast<int>(width), static_cast<int>(height), static_cast<int>(drawWidth),
                               static_cast<int>(drawHeight));
  if (!context) return false;
  const int fullRange = b->format == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange ? 1 : 0;
  sws_setColorspaceDetails(context, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                           fullRange, 0, 1 << 16, 1 << 16);
  const uint8_t* source[4] = {rgba, nullptr, nullptr, nullptr};
  const int sourceStride[4] = {static_cast<int>(bytesPerRow), 0, 0, 0};
  uint8_t* destination[4] = {b->memory.data() + b->planes[0].offset, b->memory.data() + b->planes[1].offset, nullptr,
                             nullptr};
  const int destinationStride[4] = {static_cast<int>(b->planes[0].bytesPerRow),
                                    static_cast<int>(b->planes[1].bytesPerRow), 0, 0};
  return sws_scale(context, source, sourceStride, 0, static_cast<int>(height), destination, destinationStride) > 0;
}

}  // namespace macsim
