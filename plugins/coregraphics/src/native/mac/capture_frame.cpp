// One frame: grab an image of the window or display, draw it (and the cursor) into a pooled RGBX
// bitmap, hand the bitmap on, and report a grab that yields nothing as "paused".
#include <cinttypes>
#include <string>
#include <vector>

#include "core_graphics_delegate.h"
#include "framepump_state.h"
#include "macsim/autorelease.h"
#include "macsim/exception.h"
#include "node_support/window_list_entry.h"

namespace {

constexpr uint64_t kFailureLogIntervalNs = 15000000000;
constexpr uint32_t kBitmapInfoRGBX = kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Big;  // 0x4005
constexpr CGWindowImageOption kWindowImageOptions =
    kCGWindowImageBoundsIgnoreFraming | kCGWindowImageShouldBeOpaque | kCGWindowImageBestResolution;
constexpr CGWindowImageOption kCompositeImageOptions = kCGWindowImageShouldBeOpaque | kCGWindowImageBestResolution;

// Releases what a frame took, on every path out of it.
struct FrameResources {
  CoreGraphicsBufferPool& pool;
  CGImageRef image = nullptr;
  CGColorSpaceRef colorSpace = nullptr;
  CGContextRef context = nullptr;
  uint8_t* buffer = nullptr;
  size_t bufferSize = 0;

  void returnBuffer() {
    if (!buffer) return;
    pool.returnBuffer(buffer, bufferSize);
    buffer = nullptr;
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Buffer returned to pool");
  }
  ~FrameResources() {
    returnBuffer();
    CGContextRelease(context);
    CGColorSpaceRelease(colorSpace);
    CGImageRelease(image);
  }
};

// The on-screen windows of every process but `excludePid`, front to back, as CFNumbers.
CFArrayRef windows_without_process(int32_t excludePid) {
  auto list = node_support::CopyWindowList(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
  if (!list) return nullptr;
  CFMutableArrayRef ids = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const auto& entry : *list) {
    if (!entry.ownerPid || !entry.number) continue;
    int32_t number = static_cast<int32_t>(*entry.number);
    if (*entry.ownerPid == excludePid || number < 1) continue;
    CFNumberRef id = CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
    CFArrayAppendValue(ids, id);
    CFRelease(id);
  }
  if (CFArrayGetCount(ids) == 0) {
    CFRelease(ids);
    return nullptr;
  }
  return ids;
}

uint64_t now_since_reference_date_ns() {
  const double ns = CFAbsoluteTimeGetCurrent() * 1e9;
  return ns > 0 ? static_cast<uint64_t>(ns) : 0;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

CGImageRef CoreGraphicsDelegate::grabImage(CGDirectDisplayID& display, bool& ended) {
  CGImageRef image = nullptr;
  if (options_.window_id != 0) {
    try {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Attempting to capture window ID %d", static_cast<int>(options_.window_id));
      if (!CGPreflightScreenCaptureAccess()) {
        CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Screen recording permissions not granted, cannot capture window");
        callOnError("Screen recording permissions required for window capture", kErrorWindowPermission);
        ended = true;
        return nullptr;
      }
      image = CGWindowListCreateImage(CGRectNull, kCGWindowListOptionIncludingWindow, options_.window_id,
                                      kWindowImageOptions);
      if (!image) {
        CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CGWindowListCreateImage returned NULL");
      } else if (nativeWidth_ < 1 || nativeHeight_ < 1) {
        nativeWidth_ = static_cast<int32_t>(CGImageGetWidth(image));
        nativeHeight_ = static_cast<int32_t>(CGImageGetHeight(image));
        CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Adopted native dimensions from image: %dx%d", nativeWidth_.load(),
                         nativeHeight_.load());
      }
    } catch (const macsim::NSException& e) {
      CGImageRelease(image);
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR in CGWindowListCreateImage: %s", e.reason().c_str());
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Exception name: %s", e.name().c_str());
      callOnError("Error capturing window: " + e.reason(), kErrorCapturingWindow);
      ended = true;
      return nullptr;
    }
    return image;
  }
  try {
    display = options_.display_id != 0 ? options_.display_id : CGMainDisplayID();
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Attempting to capture display %u", display);
    if (options_.exclude_pid < 1) {
      image = CGDisplayCreateImage(display);
    } else if (CFArrayRef ids = windows_without_process(options_.exclude_pid)) {
      image = CGWindowListCreateImageFromArray(CGDisplayBounds(display), ids, kCompositeImageOptions);
      CFRelease(ids);
    }
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CGDisplayCreateImage completed, image=%p", static_cast<const void*>(image));
  } catch (const macsim::NSException& e) {
    CGImageRelease(image);
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR in CGDisplayCreateImage: %s", e.reason().c_str());
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Exception name: %s", e.name().c_str());
    callOnError("Error capturing display: " + e.reason(), kErrorCapturingDisplay);
    ended = true;
    return nullptr;
  }
  return image;
}

bool CoreGraphicsDelegate::statusAllowed() const {
  return options_.on_status && !global_shutdown_flag && !env_torn_down;
}

void CoreGraphicsDelegate::queueStatus(bool paused) {
  auto record = std::make_unique<CallRecord>(CallRecord::Kind::status);
  record->word = paused ? "paused" : "resumed";
  options_.on_status->queue(record);  // a status call that cannot be queued is dropped
}

void CoreGraphicsDelegate::takeFailurePath() {
  const uint64_t now = now_since_reference_date_ns();
  if (now - lastFailureNs_ > kFailureLogIntervalNs) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Failed to capture image");
    lastFailureNs_ = now;
  }
  if (!isPausedState_ && statusAllowed()) {
    queueStatus(true);
    isPausedState_ = true;
  }
}

void CoreGraphicsDelegate::captureFrame() {
  if (shouldStop_) return;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: captureFrame called, window_id=%u, width=%d, height=%d", options_.window_id,
                   width_.load(), height_.load());
  try {
    macsim::AutoreleasePool autoreleasePool;
    captureFrameSteps();
  } catch (const macsim::NSException& e) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR in captureFrame: %s", e.reason().c_str());
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Exception name: %s", e.name().c_str());
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Exception stack: %s", joined(e.callStackSymbols()).c_str());
    callOnError("Critical error in captureFrame: " + e.reason(), kErrorCaptureFrame);
  }
}

// What the steps of one frame hand each other; its resources are released on every path out.
struct CoreGraphicsDelegate::FrameWork {
  explicit FrameWork(CoreGraphicsBufferPool& pool) : resources{pool} {}
  FrameResources resources;
  CGDirectDisplayID display = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// One step of a frame. A step returns false to end the frame (having reported what it must). A
// framework exception inside it ends the frame too: with the step's diagnostic line and, when the
// step has an error code, that error with the exception's reason after `errorPrefix`. Exceptions
// outside the steps end the frame as error 3001.
struct CoreGraphicsDelegate::FrameStep {
  bool (CoreGraphicsDelegate::*run)(FrameWork&);
  const char* exceptionLine;  // printf format with the reason; none: the step reports its own
  int32_t errorCode;          // 0: the exception is only written
  const char* errorPrefix;
  bool goesOnAfterException = false;
};

namespace {
using Delegate = CoreGraphicsDelegate;
}  // namespace

const CoreGraphicsDelegate::FrameStep CoreGraphicsDelegate::kFrameSteps[] = {
    {&Delegate::grabStep, nullptr, 0, nullptr},  // reports its own exceptions (4001, 4002)
    {&Delegate::colorSpaceStep, "CoreGraphics: CRITICAL ERROR creating color space: %s", kErrorCreatingColorSpace,
     "Error creating color space: "},
    {&Delegate::sizeStep, nullptr, 0, nullptr},
    {&Delegate::bufferStep, nullptr, 0, nullptr},
    {&Delegate::contextStep, "CoreGraphics: CRITICAL ERROR creating bitmap context: %s", kErrorCreatingBitmapContext,
     "Error creating bitmap context: "},
    {&Delegate::drawStep, "CoreGraphics: CRITICAL ERROR drawing image: %s", kErrorDrawingImage, "Error drawing image: "},
    {&Delegate::handOffStep, "CoreGraphics: CRITICAL ERROR in onFrame callback: %s", 0, nullptr, true},
    {&Delegate::resumeStep, "CoreGraphics: ERROR in status callback: %s", 0, nullptr},
};

bool CoreGraphicsDelegate::runStep(const FrameStep& step, FrameWork& work) {
  if (!step.exceptionLine) return (this->*step.run)(work);
  try {
    return (this->*step.run)(work);
  } catch (const macsim::NSException& e) {
    CG_DEBUG_FPRINTF(stderr, step.exceptionLine, e.reason().c_str());
    if (step.errorCode != 0) callOnError(step.errorPrefix + e.reason(), step.errorCode);
    return step.goesOnAfterException;
  }
}

void CoreGraphicsDelegate::captureFrameSteps() {
  FrameWork work(pool_);
  for (const FrameStep& step : kFrameSteps)
    if (!runStep(step, work)) return;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Starting cleanup");
  work.resources.returnBuffer();
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Cleanup completed");
}

bool CoreGraphicsDelegate::grabStep(FrameWork& work) {
  bool ended = false;
  work.resources.image = grabImage(work.display, ended);
  if (ended) return false;
  if (!work.resources.image) {
    takeFailurePath();
    return false;
  }
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Creating color space and context");
  return true;
}

bool CoreGraphicsDelegate::colorSpaceStep(FrameWork& work) {
  work.resources.colorSpace = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  if (work.resources.colorSpace) return true;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - Failed to create color space");
  return false;
}

bool CoreGraphicsDelegate::sizeStep(FrameWork& work) {
  const size_t imageWidth = CGImageGetWidth(work.resources.image), imageHeight = CGImageGetHeight(work.resources.image);
  if (imageWidth != static_cast<size_t>(captureWidth_) || imageHeight != static_cast<size_t>(captureHeight_)) {
    CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Image size (%zux%zu) differs from capture context (%dx%d), adjusting",
                     imageWidth, imageHeight, captureWidth_.load(), captureHeight_.load());
    if (imageWidth > static_cast<size_t>(captureWidth_) || imageHeight > static_cast<size_t>(captureHeight_)) {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Image larger than context, scaling down to fit");
    } else {
      CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Image smaller than context, using actual image size");
      captureWidth_ = static_cast<int32_t>(imageWidth);
      captureHeight_ = static_cast<int32_t>(imageHeight);
    }
  }
  work.width = captureWidth_;
  work.height = captureHeight_;
  return true;
}

bool CoreGraphicsDelegate::bufferStep(FrameWork& work) {
  uint64_t bytes = 0;
  const bool sizeFits =
      work.width >= 1 && work.height >= 1 &&
      !__builtin_mul_overflow(static_cast<uint64_t>(work.width), static_cast<uint64_t>(work.height), &bytes) &&
      !__builtin_mul_overflow(bytes, uint64_t{4}, &bytes);
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Requesting buffer of size %zu bytes (capture: %dx%d)",
                   static_cast<size_t>(bytes), work.width, work.height);
  if (sizeFits) {
    work.resources.bufferSize = bytes;
    work.resources.buffer = pool_.getBuffer(bytes);
  }
  if (work.resources.buffer) return true;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - Failed to get buffer from pool");
  callOnError("Failed to get buffer from pool", kErrorNoPoolBuffer);
  return false;
}

bool CoreGraphicsDelegate::contextStep(FrameWork& work) {
  work.resources.context =
      CGBitmapContextCreate(work.resources.buffer, static_cast<size_t>(work.width), static_cast<size_t>(work.height), 8,
                            static_cast<size_t>(work.width) * 4, work.resources.colorSpace, kBitmapInfoRGBX);
  if (work.resources.context) return true;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - Failed to create bitmap context");
  callOnError("Failed to create bitmap context", kErrorBitmapContextFailed);
  return false;
}

bool CoreGraphicsDelegate::drawStep(FrameWork& work) {
  const CGRect whole = CGRectMake(0, 0, work.width, work.height);
  CGContextDrawImage(work.resources.context, whole, work.resources.image);
  if (options_.show_cursor && options_.window_id == 0) {
    std::shared_ptr<NSCursor> cursor;
    {
      std::lock_guard lock(cursorMutex_);
      cursor = currentCursor_;  // our own reference while drawing
    }
    drawCursorIntoContext(work.resources.context, work.display, whole, cursor);
  }
  if (work.width >= 1 && work.height >= 1) return true;
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: CRITICAL ERROR - Invalid target dimensions: %dx%d", work.width, work.height);
  callOnError("Invalid target dimensions", kErrorInvalidTargetDimensions);
  return false;
}

bool CoreGraphicsDelegate::handOffStep(FrameWork& work) {
  const CoreGraphicsFrameData data{work.resources.buffer, CGBitmapContextGetBytesPerRow(work.resources.context),
                                   static_cast<uint64_t>(work.width), static_cast<uint64_t>(work.height)};
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Final context stride: %zu bytes", static_cast<size_t>(data.bytes_per_row));
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: Calling onFrame callback");
  callOnFrame(data);
  CG_DEBUG_FPRINTF(stderr, "CoreGraphics: onFrame callback completed successfully");
  return true;
}

bool CoreGraphicsDelegate::resumeStep(FrameWork&) {
  if (isPausedState_ && statusAllowed()) {
    queueStatus(false);
    isPausedState_ = false;
  }
  return true;
}
