// The arithmetic of streamed capture: the capture size for a native size, the frame rectangle in
// pixels from a frame's content rectangle and scale factor, whether that rectangle lies inside the
// image buffer's planes, and packed NV12. Every conversion is defined for any input (NaN,
// infinities, values beyond 32 or 64 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "macsim/coregraphics.h"

struct StreamCaptureSize {
  int32_t width;
  int32_t height;
  bool operator==(const StreamCaptureSize&) const = default;
};

// Rounds half away from zero; NaN gives 0 and values outside 32 bits saturate.
int32_t round_to_int32(double value);

// The native size (points) scaled into the largest capture size (0 or less: no limit), each side
// even and at least 2; 0 x 0 when either native side is below 1.
StreamCaptureSize stream_capture_size(int32_t nativeWidth, int32_t nativeHeight, int32_t maxWidth, int32_t maxHeight);

// Frames per second as the stream configuration may use it: within [kMinFrameRate, kMaxFrameRate].
inline constexpr int32_t kMinFrameRate = 1;
inline constexpr int32_t kMaxFrameRate = 119;
int32_t bounded_frame_rate(int32_t frameRate);

// What the sample handler hands on: the locked planes and the visible part of the frame in pixels.
struct FrameData {
  const uint8_t* luma;
  uint64_t luma_bytes_per_row;
  const uint8_t* chroma;
  uint64_t chroma_bytes_per_row;
  uint64_t x;
  uint64_t y;
  uint64_t width;   // even, at least 2
  uint64_t height;  // even, at least 2
};

struct FrameRect {
  uint64_t x, y, width, height;
};

// The content rectangle (points) times the scale factor, rounded: x and y at least 0, width and
// height even and at least 2.
FrameRect frame_rect_for(CGRect contentRect, double scale);

// The geometry of a locked 420 buffer's two planes.
struct PlaneGeometry {
  uint64_t luma_width, luma_height, luma_bytes_per_row;
  uint64_t chroma_width, chroma_height, chroma_bytes_per_row;  // chroma_width in Cb/Cr pairs
};

// Whether every byte that packing `rect` reads lies inside the planes.
bool frame_rect_fits(const FrameRect& rect, const PlaneGeometry& planes);

// Bytes of a packed NV12 frame: w x h luma bytes, then (h + 1) / 2 rows of w + (w mod 2) chroma
// bytes; nullopt when that does not fit in size_t.
std::optional<size_t> packed_nv12_size(uint64_t width, uint64_t height);

// Copies the frame's Y rows, then its CbCr rows (from row y / 2 and byte x with its lowest bit
// cleared), into `out`, which holds packed_nv12_size bytes.
void pack_nv12(const FrameData& frame, uint8_t* out);
