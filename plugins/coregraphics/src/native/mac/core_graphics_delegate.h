// CoreGraphicsDelegate: the polling capture engine behind one CoreGraphicsStream. It measures the
// window or display, fixes the capture size, and on its own serial queue grabs an image at every
// frame tick, draws it (and the cursor) into a pooled RGBX bitmap and hands it on to JavaScript.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "buffer_pool.h"
#include "capture_callbacks.h"
#include "capture_size.h"
#include "macsim/appkit.h"
#include "macsim/coregraphics.h"
#include "macsim/dispatch.h"

struct CoreGraphicsOptions {
  int32_t width = 1280;
  int32_t height = 720;
  int32_t frame_rate = 30;
  int32_t pixel_format = 0;
  // Owned and released by the stream object; only called through here. Each may be null.
  CallbackHandle* on_start = nullptr;
  CallbackHandle* on_stop = nullptr;
  CallbackHandle* on_frame = nullptr;
  CallbackHandle* on_status = nullptr;
  CallbackHandle* on_error = nullptr;
  uint32_t window_id = 0;
  uint32_t display_id = 0;
  int32_t exclude_pid = 0;
  bool show_cursor = true;
};

class CoreGraphicsDelegate : public std::enable_shared_from_this<CoreGraphicsDelegate> {
 public:
  // Makes the capture queue and starts cursor sampling on the calling thread's run loop. `pool`
  // stands in for globalBufferPool in native tests.
  static std::shared_ptr<CoreGraphicsDelegate> initWithOptions(const CoreGraphicsOptions& options,
                                                               CoreGraphicsBufferPool* pool = nullptr);
  ~CoreGraphicsDelegate();
  CoreGraphicsDelegate(const CoreGraphicsDelegate&) = delete;
  CoreGraphicsDelegate& operator=(const CoreGraphicsDelegate&) = delete;

  void startCapture();
  // Returns once a frame that the capture queue is taking has finished.
  void stopCapture();
  // stopCapture, and the cursor sampling ends too: for the stream's end and its environment's end.
  void teardown();
  void setFrameRate(int32_t rate);
  void setPixelFormat(int32_t format);
  void setDimensions(int32_t width, int32_t height);

  // Capture queue.
  void checkWindowResize();
  void updateCaptureDimensions(int32_t width, int32_t height);
  void captureFrame();

  // Hand-offs to JavaScript.
  void callOnStart();
  void callOnStop();
  void callOnError(const std::string& message, int32_t code);
  void callOnFrame(const CoreGraphicsFrameData& frame);

  // For tests and diagnostics.
  bool isCapturing() const { return isCapturing_; }
  bool isPaused() const { return isPausedState_; }
  CaptureSize captureSize() const { return {captureWidth_, captureHeight_}; }
  CaptureSize nativeSize() const { return {nativeWidth_, nativeHeight_}; }
  bool hasCursorTimer() const;
  // Frames dropped at the hand-off because JavaScript had kMaxFramesInFlight still to take.
  uint64_t droppedFrames() const { return droppedFrames_; }

 private:
  CoreGraphicsDelegate(const CoreGraphicsOptions& options, CoreGraphicsBufferPool& pool);
  void setupCursorMonitoring();
  void sampleCursor();
  void stopCursorMonitoring();
  void measureNativeSize();
  bool readWindowBounds(CGWindowListOption option, bool matchNumber, int32_t& width, int32_t& height);
  dispatch_source_t makeFrameTimer(uint64_t leeway);
  void queueStatus(bool paused);
  bool statusAllowed() const;
  CGImageRef grabImage(CGDirectDisplayID& display, bool& ended);
  void takeFailurePath();

  // One frame as a list of guarded steps (capture_frame.cpp).
  struct FrameWork;
  struct FrameStep;
  static const FrameStep kFrameSteps[];
  bool runStep(const FrameStep& step, FrameWork& work);
  void captureFrameSteps();
  bool grabStep(FrameWork& work);
  bool colorSpaceStep(FrameWork& work);
  bool sizeStep(FrameWork& work);
  bool bufferStep(FrameWork& work);
  bool contextStep(FrameWork& work);
  bool drawStep(FrameWork& work);
  bool handOffStep(FrameWork& work);
  bool resumeStep(FrameWork& work);

  const CoreGraphicsOptions options_;
  CoreGraphicsBufferPool& pool_;
  // Written on the JavaScript thread, read on the capture queue.
  std::atomic<int32_t> width_, height_, frameRate_, pixelFormat_;
  std::atomic<bool> isCapturing_{false};
  std::atomic<bool> shouldStop_{false};

  dispatch_queue_t captureQueue_ = nullptr;
  dispatch_source_t frameTimer_ = nullptr;       // JavaScript thread only
  dispatch_source_t resizeCheckTimer_ = nullptr; // JavaScript thread only

  mutable std::mutex cursorMutex_;
  std::shared_ptr<NSTimer> cursorTimer_;
  NSPoint lastCursorPosition_{0, 0};
  std::shared_ptr<NSCursor> currentCursor_;

  // Capture queue (and startCapture before the timers exist).
  uint64_t lastFailureNs_ = 0;
  std::atomic<bool> isPausedState_{false};
  std::atomic<int32_t> nativeWidth_{0}, nativeHeight_{0};
  std::atomic<int32_t> captureWidth_, captureHeight_;
  // Shared with the frame records on their way to JavaScript, which may outlive this engine.
  const std::shared_ptr<std::atomic<uint32_t>> framesInFlight_ = std::make_shared<std::atomic<uint32_t>>(0);
  std::atomic<uint64_t> droppedFrames_{0};
};

// Draws the cursor (or a fallback arrow) where the pointer is on `displayID`, scaled from the
// display's points to `rect`.
void drawCursorIntoContext(CGContextRef context, CGDirectDisplayID displayID, CGRect rect,
                           const std::shared_ptr<NSCursor>& cursor);
