// CoreMedia and CoreVideo stand-in: media times, sample buffers with their attachments, and pixel
// buffers in the bi-planar 4:2:0 format that screen streams deliver.
//
// A pixel buffer's planes are readable only between CVPixelBufferLockBaseAddress and the matching
// unlock: CVPixelBufferGetBaseAddressOfPlane answers NULL while the buffer is not locked. Rows are
// padded, as the platform's buffers are: bytes per row is the plane's width in bytes rounded up to
// kMacsimPixelBufferRowAlignment, so a reader that assumes tight rows reads the wrong pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "macsim/corefoundation.h"
#include "macsim/export.h"

using OSType = uint32_t;
using CVReturn = int32_t;
enum : CVReturn {
  kCVReturnSuccess = 0,
  kCVReturnError = -6660,
  kCVReturnInvalidArgument = -6661,
  kCVReturnAllocationFailed = -6662,
  kCVReturnInvalidPixelFormat = -6680,
};

// '420v': luma plane, then interleaved Cb/Cr at half width and half height, video range.
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 875704438;
// '420f': the same planes, full range.
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = 875704422;

using CVPixelBufferLockFlags = uint64_t;
inline constexpr CVPixelBufferLockFlags kCVPixelBufferLock_ReadOnly = 1;

inline constexpr size_t kMacsimPixelBufferRowAlignment = 64;

MACSIM_CF_TYPE(__CVBuffer);
using CVBufferRef = __CVBuffer*;
using CVImageBufferRef = CVBufferRef;
using CVPixelBufferRef = CVBufferRef;

MACSIM_API CFTypeID CVPixelBufferGetTypeID();
MACSIM_API CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);  // NULL is allowed
MACSIM_API void CVPixelBufferRelease(CVPixelBufferRef buffer);             // NULL is allowed

// A new buffer (+1) in one of the two 420 formats, black (Y 16, Cb/Cr 128), or an error:
// kCVReturnInvalidPixelFormat for another format, kCVReturnInvalidArgument for a size below 2 x 2
// or above 16384 on a side, kCVReturnAllocationFailed when memory cannot be had. Fault point
// "CVPixelBufferCreate" (null: allocation failure; status: that status).
MACSIM_API CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height, OSType pixelFormatType,
                                        CFDictionaryRef pixelBufferAttributes, CVPixelBufferRef* pixelBufferOut);

MACSIM_API size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
MACSIM_API size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
MACSIM_API OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
MACSIM_API Boolean CVPixelBufferIsPlanar(CVPixelBufferRef buffer);
MACSIM_API size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer);
// Plane geometry; 0 for a plane index the buffer does not have.
MACSIM_API size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t planeIndex);
MACSIM_API size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t planeIndex);
MACSIM_API size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t planeIndex);
// NULL unless the buffer is locked and has the plane.
MACSIM_API void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t planeIndex);

// Locks nest; each lock needs its unlock with the same flags. Fault point
// "CVPixelBufferLockBaseAddress" (status: that status, null: kCVReturnError). A NULL buffer gives
// kCVReturnInvalidArgument; unlocking a buffer that is not locked (or with other flags) kCVReturnError.
MACSIM_API CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVPixelBufferLockFlags lockFlags);
MACSIM_API CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVPixelBufferLockFlags unlockFlags);

// ---- media time ----
using CMTimeValue = int64_t;
using CMTimeScale = int32_t;
using CMTimeFlags = uint32_t;
using CMTimeEpoch = int64_t;
enum : CMTimeFlags { kCMTimeFlags_Valid = 1, kCMTimeFlags_PositiveInfinity = 4 };
struct CMTime {
  CMTimeValue value;
  CMTimeScale timescale;
  CMTimeFlags flags;
  CMTimeEpoch epoch;
};
// A time of value/timescale seconds; a timescale of 0 or below gives an invalid time, as on the platform.
MACSIM_API CMTime CMTimeMake(int64_t value, int32_t timescale);
MACSIM_API extern const CMTime kCMTimeInvalid;
MACSIM_API extern const CMTime kCMTimeZero;
MACSIM_API extern const CMTime kCMTimePositiveInfinity;  // later than every time
inline bool CMTIME_IS_VALID(CMTime time) { return (time.flags & kCMTimeFlags_Valid) != 0; }
// Seconds as a double; NaN for an invalid time, +infinity for kCMTimePositiveInfinity.
MACSIM_API double CMTimeGetSeconds(CMTime time);

// ---- sample buffers ----
MACSIM_CF_TYPE(opaqueCMSampleBuffer);
using CMSampleBufferRef = opaqueCMSampleBuffer*;

MACSIM_API CFTypeID CMSampleBufferGetTypeID();
MACSIM_API Boolean CMSampleBufferIsValid(CMSampleBufferRef buffer);
// The image buffer (not retained), or NULL: a sample without one, or fault point
// "CMSampleBufferGetImageBuffer" with a null fault.
MACSIM_API CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef buffer);
// The array of per-sample attachment dictionaries (not retained). Without attachments it is NULL,
// unless createIfNecessary makes an array of one empty mutable dictionary.
MACSIM_API CFArrayRef CMSampleBufferGetSampleAttachmentsArray(CMSampleBufferRef buffer, Boolean createIfNecessary);
MACSIM_API CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef buffer);

namespace macsim {

// A ready sample (+1) of one video frame; the framework's frame source makes these. `imageBuffer` and
// `attachments` may be NULL and are retained.
MACSIM_API CMSampleBufferRef sample_buffer_create_for_frame(CVImageBufferRef imageBuffer, CFArrayRef attachments,
                                                            CMTime presentationTime);

// Converts an RGBA image (bytes R, G, B, A, rows top to bottom) into the luma and chroma planes of a
// 420 buffer, scaled to `drawWidth` x `drawHeight` at the buffer's top-left corner with libswscale
// (BT.709 coefficients, the buffer's range); the rest of the buffer keeps what it held. False when
// the sizes do not fit the buffer or the converter cannot be made.
MACSIM_API bool pixel_buffer_draw_rgba(CVPixelBufferRef buffer, const uint8_t* rgba, size_t width, size_t height,
                                       size_t bytesPerRow, size_t drawWidth, size_t drawHeight);

// Number of pixel buffers created since the last reset (CVPixelBufferCreate calls that succeeded).
MACSIM_API uint64_t pixel_buffers_created();

}  // namespace macsim
