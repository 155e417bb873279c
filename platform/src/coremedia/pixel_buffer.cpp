// CVPixelBuffer: bi-planar 420 buffers with padded rows and base-address locking.
#include <atomic>
#include <new>

#include "macsim/faults.h"
#include "macsim/world.h"
#include "pixel_buffer_impl.h"

namespace macsim {
namespace {

constexpr size_t kMaxSide = 16384;
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kNeutralChroma = 128;

std::atomic<uint64_t> g_created{0};
const bool g_reset_registered = world().addResetHook("pixel buffers", [] { g_created = 0; });

size_t padded(size_t bytes) {
  return (bytes + kMacsimPixelBufferRowAlignment - 1) / kMacsimPixelBufferRowAlignment * kMacsimPixelBufferRowAlignment;
}

bool is_420(OSType format) {
  return format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange ||
         format == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange;
}

}  // namespace

PixelBufferImpl::PixelBufferImpl() : __CVBuffer(CVPixelBufferGetTypeID()) {}

PixelBufferImpl* as_pixel_buffer(CVPixelBufferRef buffer) {
  if (!buffer || buffer->typeID() != CVPixelBufferGetTypeID()) return nullptr;
  return static_cast<PixelBufferImpl*>(buffer);
}

uint64_t pixel_buffers_created() { return g_created; }

}  // namespace macsim

using macsim::as_pixel_buffer;

CFTypeID CVPixelBufferGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CVPixelBuffer");
  return id;
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer) {
  if (buffer) CFRetain(buffer);
  return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer) {
  if (buffer) CFRelease(buffer);
}

CVReturn CVPixelBufferCreate(CFAllocatorRef, size_t width, size_t height, OSType pixelFormatType, CFDictionaryRef,
                             CVPixelBufferRef* pixelBufferOut) {
  if (!pixelBufferOut) return kCVReturnInvalidArgument;
  *pixelBufferOut = nullptr;
  const auto fault = macsim::fault_point("CVPixelBufferCreate");
  if (fault.is_null()) return kCVReturnAllocationFailed;
  if (fault.is_status()) return fault.status();
  if (!macsim::is_420(pixelFormatType)) return kCVReturnInvalidPixelFormat;
  if (width < 2 || height < 2 || width > macsim::kMaxSide || height > macsim::kMaxSide) return kCVReturnInvalidArgument;

  auto* buffer = new (std::nothrow) macsim::PixelBufferImpl;
  if (!buffer) return kCVReturnAllocationFailed;
  buffer->width = width;
  buffer->height = height;
  buffer->format = pixelFormatType;
  const size_t chromaWidth = (width + 1) / 2;
  const size_t chromaHeight = (height + 1) / 2;
  buffer->planes[0] = {width, height, macsim::padded(width), 0};
  buffer->planes[1] = {chromaWidth, chromaHeight, macsim::padded(chromaWidth * 2), buffer->planes[0].bytesPerRow * height};
  const size_t lumaBytes = buffer->planes[1].offset;
  try {
    buffer->memory.assign(lumaBytes + buffer->planes[1].bytesPerRow * chromaHeight, macsim::kNeutralChroma);
  } catch (const std::bad_alloc&) {
    CFRelease(buffer);
    return kCVReturnAllocationFailed;
  }
  std::fill(buffer->memory.begin(), buffer->memory.begin() + static_cast<long>(lumaBytes), macsim::kBlackLuma);
  ++macsim::g_created;
  *pixelBufferOut = buffer;
  return kCVReturnSuccess;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer) {
  auto* b = as_pixel_buffer(buffer);
  return b ? b->width : 0;
}

size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer) {
  auto* b = as_pixel_buffer(buffer);
  return b ? b->height : 0;
}

OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer) {
  auto* b = as_pixel_buffer(buffer);
  return b ? b->format : 0;
}

Boolean CVPixelBufferIsPlanar(CVPixelBufferRef buffer) { return as_pixel_buffer(buffer) != nullptr; }

size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer) { return as_pixel_buffer(buffer) ? 2 : 0; }

size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  auto* b = as_pixel_buffer(buffer);
  return b && planeIndex < 2 ? b->planes[planeIndex].width : 0;
}

size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  auto* b = as_pixel_buffer(buffer);
  return b && planeIndex < 2 ? b->planes[planeIndex].height : 0;
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  auto* b = as_pixel_buffer(buffer);
  return b && planeIndex < 2 ? b->planes[planeIndex].bytesPerRow : 0;
}

void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  auto* b = as_pixel_buffer(buffer);
  if (!b || planeIndex >= 2) return nullptr;
  std::lock_guard guard(b->lockMutex);
  if (b->lockCount == 0) return nullptr;
  return b->memory.data() + b->planes[planeIndex].offset;
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVPixelBufferLockFlags lockFlags) {
  const auto fault = macsim::fault_point("CVPixelBufferLockBaseAddress");
  if (fault.is_null()) return kCVReturnError;
  if (fault.is_status()) return fault.status();
  auto* b = as_pixel_buffer(buffer);
  if (!b) return kCVReturnInvalidArgument;
  std::lock_guard guard(b->lockMutex);
  if (b->lockCount > 0 && b->lockFlags != lockFlags) return kCVReturnError;
  b->lockFlags = lockFlags;
  ++b->lockCount;
  return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVPixelBufferLockFlags unlockFlags) {
  auto* b = as_pixel_buffer(buffer);
  if (!b) return kCVReturnInvalidArgument;
  std::lock_guard guard(b->lockMutex);
  if (b->lockCount == 0 || b->lockFlags != unlockFlags) return kCVReturnError;
  --b->lockCount;
  return kCVReturnSuccess;
}
