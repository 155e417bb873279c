// The engine's life: creation, start and stop, the frame and resize timers, size changes.
#include "core_graphics_delegate.h"

#include <cmath>

#include "framepump_state.h"
#include "macsim/accessibility.h"
#include "macsim/exception.h"
#include "node_support/window_list_entry.h"

namespace {
constexpr uint64_t kResizeCheckIntervalNs = 1000000000;
constexpr uint64_t kResizeCheckLeewayNs = 100000000;
constexpr uint64_t kReplacedTimerLeewayNs = 1000;
constexpr int32_t kResizeThreshold = 5;
constexpr const char* kCaptureQueueLabel = "framepump";
}  // namespace

std::shared_ptr<CoreGraphicsDelegate> CoreGraphicsDelegate::initWithOptions(const CoreGraphicsOptions& options,
                                                                            CoreGraphicsBufferPool* pool) {
  CG_DEBUG_FPRINTF(stderr, "framepump: CoreGraphicsDelegate.initWithOptions(): CoreGraphicsDelegate init called");
  std::shared_ptr<CoreGraphicsDelegate> self(new CoreGraphicsDelegate(options, pool ? *pool : globalBufferPool));
  CG_DEBUG_FPRINTF(stderr, "framepump: CoreGraphicsDelegate.initWithOptions(): CoreGraphicsDelegate super init succeeded");
  CG_DEBUG_FPRINTF(stderr, "framepump: CoreGraphicsDelegate.initWithOptions(): CoreGraphicsDelegate creating capture queue");
  self->captureQueue_ = dispatch_queue_create(kCaptureQueueLabel, DISPATCH_QUEUE_SERIAL);
  if (self->captureQueue_)
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CoreGraphicsDelegate capture queue created successfully");
  else
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CoreGraphicsDelegate failed to create capture queue!");
  self->setupCursorMonitoring();
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CoreGraphicsDelegate init completed successfully");
  return self;
}

CoreGraphicsDelegate::CoreGraphicsDelegate(const CoreGraphicsOptions& options, CoreGraphicsBufferPool& pool)
    : options_(options),
      pool_(pool),
      width_(options.width),
      height_(options.height),
      frameRate_(options.frame_rate),
      pixelFormat_(options.pixel_format),
      captureWidth_(options.width),
      captureHeight_(options.height) {}

CoreGraphicsDelegate::~CoreGraphicsDelegate() {
  stopCapture();
  stopCursorMonitoring();
  if (captureQueue_) dispatch_release(captureQueue_);
}

void CoreGraphicsDelegate::teardown() {
  stopCapture();
  stopCursorMonitoring();
}

bool CoreGraphicsDelegate::readWindowBounds(CGWindowListOption option, bool matchNumber, int32_t& width,
                                            int32_t& height) {
  auto list = node_support::CopyWindowList(option, matchNumber ? kCGNullWindowID : options_.window_id);
  if (!list) return false;
  for (const auto& entry : *list) {
    // Compared in the window number's low 32 bits, as captureTargetExists compares it.
    if (matchNumber && (!entry.number || entry.windowId() != options_.window_id)) continue;
    if (!entry.bounds) return false;  // the first entry (or the first matching one) decides
    width = round_to_int32(entry.bounds->size.width);
    height = round_to_int32(entry.bounds->size.height);
    return true;
  }
  return false;
}

void CoreGraphicsDelegate::measureNativeSize() {
  if (options_.window_id != 0) {
    if (!CGPreflightScreenCaptureAccess()) {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Screen recording permissions not granted, cannot query window dimensions");
      return;
    }
    int32_t w = 0, h = 0;
    if (readWindowBounds(kCGWindowListOptionIncludingWindow | kCGWindowListExcludeDesktopElements, false, w, h))
      nativeWidth_ = w, nativeHeight_ = h;
    if (nativeWidth_ >= 1 && nativeHeight_ >= 1) return;
    if (readWindowBounds(kCGWindowListOptionAll, true, w, h)) nativeWidth_ = w, nativeHeight_ = h;
  } else if (options_.display_id != 0) {
    const CGRect bounds = CGDisplayBounds(options_.display_id);
    nativeWidth_ = truncate_to_int32(bounds.size.width);
    nativeHeight_ = truncate_to_int32(bounds.size.height);
  } else {
    nativeWidth_ = width_.load();
    nativeHeight_ = height_.load();
  }
}

dispatch_source_t CoreGraphicsDelegate::makeFrameTimer(uint64_t leeway) {
  dispatch_source_t timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, captureQueue_);
  if (!timer) return nullptr;
  const uint64_t interval = frame_interval_ns(frameRate_);
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: frameInterval=%llu ns", static_cast<unsigned long long>(interval));
  dispatch_source_set_timer(timer, dispatch_time(DISPATCH_TIME_NOW, 0),
                            interval == kNoRepeat ? DISPATCH_TIME_FOREVER : interval, leeway);
  dispatch_source_set_event_handler(timer, [self = shared_from_this()] { self->captureFrame(); });
  return timer;
}

void CoreGraphicsDelegate::startCapture() {
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: startCapture called, frame_rate=%d", frameRate_.load());
  if (isCapturing_) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Already capturing, ignoring startCapture call");
    return;
  }
  if (!captureQueue_) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - No capture queue, cannot start capture");
    return;
  }
  measureNativeSize();
  CaptureSize size;
  if (nativeWidth_ < 1 || nativeHeight_ < 1) {
    size = even_capture_size(width_, height_);
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: FALLBACK - Using provided bounds as dimensions: %dx%d (native unknown)",
                     size.width, size.height);
  } else {
    size = capture_size_for(nativeWidth_, nativeHeight_, width_, height_);
  }
  captureWidth_ = size.width;
  captureHeight_ = size.height;

  isCapturing_ = true;
  shouldStop_ = false;
  frameTimer_ = makeFrameTimer(0);
  if (!frameTimer_) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - Failed to create dispatch timer");
    isCapturing_ = false;
    return;
  }
  dispatch_resume(frameTimer_);
  dispatch_async(captureQueue_, [self = shared_from_this()] { self->captureFrame(); });

  if (options_.window_id != 0) {
    resizeCheckTimer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, captureQueue_);
    if (resizeCheckTimer_) {
      dispatch_source_set_timer(resizeCheckTimer_, dispatch_time(DISPATCH_TIME_NOW, 0), kResizeCheckIntervalNs,
                                kResizeCheckLeewayNs);
      dispatch_source_set_event_handler(resizeCheckTimer_, [self = shared_from_this()] { self->checkWindowResize(); });
      dispatch_resume(resizeCheckTimer_);
    }
  }
  callOnStart();
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: startCapture completed successfully");
}

void CoreGraphicsDelegate::stopCapture() {
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: stopCapture called");
  if (!isCapturing_) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Not capturing, ignoring stopCapture call");
    return;
  }
  try {
    isCapturing_ = false;
    shouldStop_ = true;
    if (resizeCheckTimer_) {
      dispatch_source_cancel(resizeCheckTimer_);
      dispatch_release(std::exchange(resizeCheckTimer_, nullptr));
    }
    // The frame timer is cancelled on the capture queue, so this returns only after a frame (or a
    // resize check) in progress has finished. That wait is needed even when a failed frame-rate
    // change left no frame timer: the stream releases its callbacks once this returns.
    dispatch_source_t timer = std::exchange(frameTimer_, nullptr);
    auto cancel = [timer] {
      if (!timer) return;
      dispatch_source_cancel(timer);
      dispatch_release(timer);
    };
    // On the capture queue itself (the engine's last reference dropped there) there is no frame
    // in progress to wait for, and a synchronous dispatch onto it could only deadlock.
    if (macsim::current_queue() == captureQueue_ || !captureQueue_)
      cancel();
    else
      dispatch_sync(captureQueue_, cancel);
    stopCursorMonitoring();
    callOnStop();
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: stopCapture completed successfully");
  } catch (const macsim::NSException& e) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR in stopCapture: %s", e.reason().c_str());
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Exception name: %s", e.name().c_str());
    isCapturing_ = false;
    shouldStop_ = true;
  }
}

void CoreGraphicsDelegate::setFrameRate(int32_t rate) {
  frameRate_ = rate;
  if (!isCapturing_ || !frameTimer_) return;
  dispatch_source_cancel(frameTimer_);
  dispatch_release(frameTimer_);
  frameTimer_ = makeFrameTimer(kReplacedTimerLeewayNs);
  if (frameTimer_) dispatch_resume(frameTimer_);
}

void CoreGraphicsDelegate::setPixelFormat(int32_t format) { pixelFormat_ = format; }

void CoreGraphicsDelegate::setDimensions(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Dimensions updated to %dx%d", width, height);
}

void CoreGraphicsDelegate::checkWindowResize() {
  if (shouldStop_ || !isCapturing_ || options_.window_id == 0 || nativeWidth_ < 1 || nativeHeight_ < 1) return;
  try {
    if (!CGPreflightScreenCaptureAccess()) {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Screen recording permissions not granted, skipping window resize check");
      callOnError("Screen recording permissions required for window resize detection", kErrorResizePermission);
      return;
    }
    int32_t w = 0, h = 0;
    if (!readWindowBounds(kCGWindowListOptionIncludingWindow | kCGWindowListExcludeDesktopElements, false, w, h)) return;
    if (w < 1 || h < 1) return;
    // Compared in 64 bits: the difference of two saturated 32-bit sizes does not fit in 32.
    if (std::llabs(int64_t{w} - nativeWidth_) > kResizeThreshold ||
        std::llabs(int64_t{h} - nativeHeight_) > kResizeThreshold) {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Window resize detected: %dx%d -> %dx%d", nativeWidth_.load(),
                       nativeHeight_.load(), w, h);
      updateCaptureDimensions(w, h);
    }
  } catch (const macsim::NSException& e) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Error checking window resize: %s", e.reason().c_str());
    callOnError("Error checking window resize: " + e.reason(), kErrorCheckingResize);
  }
}

void CoreGraphicsDelegate::updateCaptureDimensions(int32_t width, int32_t height) {
  if (width < 1 || height < 1) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Invalid dimensions in updateCaptureDimensions: %dx%d", width, height);
    return;
  }
  nativeWidth_ = width;
  nativeHeight_ = height;
  const CaptureSize size = capture_size_for(width, height, width_, height_);
  captureWidth_ = size.width;
  captureHeight_ = size.height;
}
