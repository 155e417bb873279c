// What the capture engine hands to JavaScript: one heap record per queued call, and the handle
// through which a record is queued without blocking (a thread-safe function in the addon, a
// recorder in native tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "frame_copies.h"

// A frame as the engine hands it on: the bitmap's first pixel, R, G, B, X, rows top to bottom.
struct CoreGraphicsFrameData {
  const uint8_t* data;
  uint64_t bytes_per_row;
  uint64_t width;
  uint64_t height;
};

struct CallRecord {
  // notify: a call with no arguments that is not a stream's (an active-space change).
  enum class Kind { start, stop, error, status, frame, notify };
  explicit CallRecord(Kind k) : kind(k) {}
  ~CallRecord() {
    release_frame_copy(pixels, length);
    if (framesInFlight) --*framesInFlight;
  }
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;

  Kind kind;
  // error
  std::string message;
  int32_t code = 0;
  // status: "paused" or "resumed"
  const char* word = nullptr;
  // frame: an owned copy of the pixels (from acquire_frame_copy; released by whoever ends the record)
  uint8_t* pixels = nullptr;
  size_t length = 0;
  uint64_t width = 0;
  uint64_t height = 0;
  int32_t native_width = 0;
  int32_t native_height = 0;
  int32_t bytes_per_row = 0;
  // frame: the sender's count of frames handed on and not yet delivered or dropped, lowered when
  // this record ends.
  std::shared_ptr<std::atomic<uint32_t>> framesInFlight;
};

class CallbackHandle {
 public:
  virtual ~CallbackHandle() = default;
  // Queues the call without blocking. Returns 0 (napi_ok) when queued, taking the record; any
  // other value is the failure status and the record stays with the caller.
  virtual int queue(std::unique_ptr<CallRecord>& record) = 0;
};

// Frames larger than this are refused at the hand-off.
inline constexpr uint64_t kMaxFrameBytes = 104857600;
// Frames of one stream on their way to JavaScript at most: while JavaScript is this far behind, new
// frames are dropped (and counted) instead of queueing pixel copies without bound.
inline constexpr uint32_t kMaxFramesInFlight = 4;

// Error codes raised with callOnError, grouped by stage: 2 drawing, 3 the frame as a whole,
// 4 grabbing, 5 bitmap resources, 6 permission and resize checks, 7 frame hand-off.
enum CaptureError : int32_t {
  kErrorDrawingImage = 2001,
  kErrorCaptureFrame = 3001,
  kErrorCapturingWindow = 4001,
  kErrorCapturingDisplay = 4002,
  kErrorCreatingColorSpace = 5001,
  kErrorCreatingBitmapContext = 5002,
  kErrorNoPoolBuffer = 5003,
  kErrorBitmapContextFailed = 5004,
  kErrorResizePermission = 6001,
  kErrorCheckingResize = 6002,
  kErrorWindowPermission = 6003,
  kErrorInvalidFrameData = 7001,
  kErrorInvalidBufferSize = 7002,
  kErrorCopyAllocation = 7003,
  kErrorQueueFrame = 7004,
  kErrorInvalidTargetDimensions = 7006,
};
