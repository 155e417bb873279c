// The layout of a CoreVideo pixel buffer, shared by the CoreMedia sources only.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "macsim/coremedia.h"

namespace macsim {

struct PixelPlane {
  size_t width;        // in pixels of the plane (chroma: Cb/Cr pairs)
  size_t height;
  size_t bytesPerRow;  // padded
  size_t offset;       // of the plane's first byte in `memory`
};

struct PixelBufferImpl final : __CVBuffer {
  PixelBufferImpl();
  size_t width = 0;
  size_t height = 0;
  OSType format = 0;
  PixelPlane planes[2]{};
  std::vector<uint8_t> memory;

  std::mutex lockMutex;
  int lockCount = 0;
  CVPixelBufferLockFlags lockFlags = 0;
};

PixelBufferImpl* as_pixel_buffer(CVPixelBufferRef buffer);

}  // namespace macsim
