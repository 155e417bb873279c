// The frame path of a session: the sample handler checks each frame and holds its pixel buffer
// locked while JavaScript copies the visible part (one frame in flight).
#include <cstdio>

#include "glassline_state.h"
#include "stream_delegate.h"

namespace {

// The attachment dictionary of the frame's first sample, or NULL.
CFDictionaryRef frame_info(CMSampleBufferRef sampleBuffer) {
  CFArrayRef attachments = CMSampleBufferGetSampleAttachmentsArray(sampleBuffer, false);
  if (!attachments || CFArrayGetCount(attachments) < 1) return nullptr;
  CFTypeRef first = CFArrayGetValueAtIndex(attachments, 0);
  if (!first || CFGetTypeID(first) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(first);
}

// A status that is present and not "complete" drops the frame; a missing one counts as complete.
bool frame_complete(CFDictionaryRef info) {
  CFTypeRef status = CFDictionaryGetValue(info, SCStreamFrameInfoStatus);
  if (!status) return true;
  long value = -1;
  if (CFGetTypeID(status) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(status), kCFNumberLongType, &value))
    return false;
  return value == SCFrameStatusComplete;
}

bool content_rect(CFDictionaryRef info, CGRect& rect) {
  CFTypeRef value = CFDictionaryGetValue(info, SCStreamFrameInfoContentRect);
  if (!value || CFGetTypeID(value) != CFDictionaryGetTypeID()) return false;
  return CGRectMakeWithDictionaryRepresentation(static_cast<CFDictionaryRef>(value), &rect);
}

// Pixels per point of the content; 1 when the entry is missing or not a number.
double scale_factor(CFDictionaryRef info) {
  CFTypeRef value = CFDictionaryGetValue(info, SCStreamFrameInfoScaleFactor);
  float factor = 1;
  if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberFloat32Type, &factor))
    return 1;
  return factor;
}

}  // namespace

void StreamDelegate::failCheck(const char* description) {
  fprintf(stdout, "glassline CHECK failed: %s\n", description);
  fflush(stdout);
  dispatch_async(queue_, [self = shared_from_this(), message = std::string(description)] {
    self->onStop(glassline_error(kErrorSession, message));
  });
}

void StreamDelegate::streamDidOutputSampleBuffer(SCStream&, CMSampleBufferRef sampleBuffer, SCStreamOutputType type) {
  if (type != SCStreamOutputTypeScreen) return;
  CFDictionaryRef info = frame_info(sampleBuffer);
  if (!info || !frame_complete(info)) return;
  CGRect rect;
  if (!content_rect(info, rect)) return failCheck("Invalid content rect");
  CVImageBufferRef image = CMSampleBufferGetImageBuffer(sampleBuffer);
  if (!image) return failCheck("No image buffer");
  if (CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly) != kCVReturnSuccess)
    return failCheck("LockBaseAddress failed");

  const auto* luma = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(image, 0));
  const auto* chroma = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(image, 1));
  const PlaneGeometry planes{CVPixelBufferGetWidthOfPlane(image, 0),       CVPixelBufferGetHeightOfPlane(image, 0),
                             CVPixelBufferGetBytesPerRowOfPlane(image, 0), CVPixelBufferGetWidthOfPlane(image, 1),
                             CVPixelBufferGetHeightOfPlane(image, 1),      CVPixelBufferGetBytesPerRowOfPlane(image, 1)};
  const FrameRect frame = frame_rect_for(rect, scale_factor(info));
  // The rectangle and scale are the framework's word; a frame whose rectangle reaches past the
  // planes is dropped rather than read out of bounds.
  if (luma && chroma && frame_rect_fits(frame, planes)) {
    onFrame({luma, planes.luma_bytes_per_row, chroma, planes.chroma_bytes_per_row, frame.x, frame.y, frame.width,
             frame.height});
  } else {
    fprintf(stderr, "Warning: Dropping frame whose content rect does not fit its image buffer\n");
  }
  CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
}

void StreamDelegate::onFrame(const FrameData& frame) {
  dispatch_assert_queue(queue_);
  if (stopped_) {
    fprintf(stderr, "NATIVE_FRAME_SKIPPED: Stream stopped, skipping frame\n");
    return;
  }
  if (global_shutdown_flag) {
    fprintf(stderr, "Warning: Skipping frame processing during global shutdown\n");
    return;
  }
  if (!opts_.on_frame || opts_.on_frame->closed()) return;
  auto ticket = std::make_shared<FrameTicket>(frame);
  auto call = std::make_unique<SessionCall>(SessionCall::Kind::frame, shared_from_this());
  call->ticket = ticket;
  call->frame_state = opts_.frame_state.lock();
  const int status = opts_.on_frame->queue(call);
  if (status != 0) {
    call->ticket.reset();  // never queued: nothing waits for it
    fprintf(stderr, "Warning: onFrame.BlockingCall returned %d\n", status);
    return;
  }
  // A call queued just before its environment ended never runs: the wait gives the frame up then.
  ticket->wait([this] { return opts_.on_frame->closed(); });
}
