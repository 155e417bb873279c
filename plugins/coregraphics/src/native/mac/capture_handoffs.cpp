// The engine's calls to JavaScript: each is queued without blocking on one of the stream's
// callback handles; the flags decide which may still be queued.
#include <cstdlib>
#include <cstring>

#include "core_graphics_delegate.h"
#include "framepump_state.h"

void CoreGraphicsDelegate::callOnStart() {
  if (!options_.on_start || env_torn_down) return;
  auto record = std::make_unique<CallRecord>(CallRecord::Kind::start);
  if (const int status = options_.on_start->queue(record))
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: onStart.NonBlockingCall returned %d", status);
}

void CoreGraphicsDelegate::callOnStop() {
  if (!options_.on_stop || env_torn_down) return;
  auto record = std::make_unique<CallRecord>(CallRecord::Kind::stop);
  if (const int status = options_.on_stop->queue(record))
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: onStop.NonBlockingCall returned %d", status);
}

void CoreGraphicsDelegate::callOnError(const std::string& message, int32_t code) {
  if (!options_.on_error || global_shutdown_flag || env_torn_down) return;
  auto record = std::make_unique<CallRecord>(CallRecord::Kind::error);
  record->message = message;
  record->code = code;
  if (const int status = options_.on_error->queue(record))
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Failed to call onError callback: %d", status);
}

void CoreGraphicsDelegate::callOnFrame(const CoreGraphicsFrameData& frame) {
  if (!options_.on_frame || env_torn_down) return;
  if (!frame.data || frame.width == 0 || frame.height == 0) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Invalid frame data in callOnFrame");
    callOnError("Invalid frame data", kErrorInvalidFrameData);
    return;
  }
  if (framesInFlight_->load() >= kMaxFramesInFlight) {
    const uint64_t dropped = ++droppedFrames_;
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: JavaScript is behind (%u frames in flight), frame dropped; %llu dropped",
                     kMaxFramesInFlight, static_cast<unsigned long long>(dropped));
    return;
  }
  uint64_t bytes = 0;
  const bool overflow = __builtin_mul_overflow(frame.width, frame.height, &bytes) ||
                        __builtin_mul_overflow(bytes, uint64_t{4}, &bytes);
  if (overflow || bytes == 0 || bytes > kMaxFrameBytes) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Invalid buffer size: %zu", overflow ? SIZE_MAX : static_cast<size_t>(bytes));
    callOnError("Invalid buffer size", kErrorInvalidBufferSize);
    return;
  }
  uint8_t* copy = acquire_frame_copy(bytes);
  if (!copy) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - Failed to allocate buffer copy (%zu bytes)",
                     static_cast<size_t>(bytes));
    callOnError("Failed to allocate buffer copy for frame callback", kErrorCopyAllocation);
    return;
  }
  std::memcpy(copy, frame.data, bytes);
  auto record = std::make_unique<CallRecord>(CallRecord::Kind::frame);
  record->pixels = copy;
  record->length = bytes;
  record->width = frame.width;
  record->height = frame.height;
  record->native_width = std::max(0, nativeWidth_.load());
  record->native_height = std::max(0, nativeHeight_.load());
  record->bytes_per_row = static_cast<int32_t>(frame.bytes_per_row);
  record->framesInFlight = framesInFlight_;
  ++*framesInFlight_;
  if (const int status = options_.on_frame->queue(record)) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: onFrame.NonBlockingCall returned %d, freeing buffer copy", status);
    record.reset();  // frees the copy
    callOnError("Failed to queue frame callback", kErrorQueueFrame);
  }
}
