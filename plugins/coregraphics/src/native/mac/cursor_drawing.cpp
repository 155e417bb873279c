// Cursor sampling on the JavaScript thread's run loop, and drawing the cursor into a frame.
#include <algorithm>

#include "core_graphics_delegate.h"
#include "framework_guard.h"

namespace {
constexpr NSTimeInterval kCursorSampleInterval = 0.016;

// The fallback arrow, in cursor points from the tip, y growing downward.
constexpr CGPoint kArrow[] = {{0, 0}, {0, 16}, {4, 12.5}, {7, 19}, {9.5, 18}, {6.5, 11.5}, {11.5, 11.5}};
}  // namespace

void CoreGraphicsDelegate::setupCursorMonitoring() {
  if (!options_.show_cursor) return;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(kCursorSampleInterval, true,
                                                       [self = shared_from_this()] { self->sampleCursor(); });
  std::lock_guard lock(cursorMutex_);
  cursorTimer_ = std::move(timer);
}

void CoreGraphicsDelegate::sampleCursor() {
  // Runs on the JavaScript thread's run loop, where nothing would catch an exception.
  guard_framework_call("cursor sampling", [] {}, [&] {
    const NSPoint location = NSEvent::mouseLocation();
    std::lock_guard lock(cursorMutex_);
    if (location.x == lastCursorPosition_.x && location.y == lastCursorPosition_.y) return;
    lastCursorPosition_ = location;
    currentCursor_ = NSCursor::currentSystemCursor();
  });
}

void CoreGraphicsDelegate::stopCursorMonitoring() {
  std::shared_ptr<NSTimer> timer;
  {
    std::lock_guard lock(cursorMutex_);
    timer = std::move(cursorTimer_);
  }
  // Invalidation drops the timer's block and with it the block's reference to this engine.
  if (timer) timer->invalidate();
}

bool CoreGraphicsDelegate::hasCursorTimer() const {
  std::lock_guard lock(cursorMutex_);
  return cursorTimer_ && cursorTimer_->isValid();
}

void drawCursorIntoContext(CGContextRef context, CGDirectDisplayID displayID, CGRect rect,
                           const std::shared_ptr<NSCursor>& cursor) {
  CGEventRef event = CGEventCreate(nullptr);
  if (!event) return;
  const CGPoint location = CGEventGetLocation(event);
  CFRelease(event);
  const CGRect bounds = CGDisplayBounds(displayID);
  if (bounds.size.width == 0 || bounds.size.height == 0 || !CGRectContainsPoint(bounds, location)) return;

  const double sx = rect.size.width / bounds.size.width;
  const double sy = rect.size.height / bounds.size.height;
  const double px = rect.origin.x + (location.x - bounds.origin.x) * sx;
  const double py = rect.origin.y + rect.size.height - (location.y - bounds.origin.y) * sy;

  if (cursor && cursor->image()) {
    if (CGImageRef image = cursor->image()->CGImageForProposedRect(nullptr, nullptr, nullptr)) {
      const NSPoint hot = cursor->hotSpot();
      const NSSize size = cursor->image()->size();
      CGContextDrawImage(context, CGRectMake(px - hot.x * sx, py + hot.y * sy - size.height * sy, size.width * sx,
                                             size.height * sy),
                         image);
      CGImageRelease(image);
      return;
    }
  }
  CGContextBeginPath(context);
  for (size_t i = 0; i < std::size(kArrow); ++i) {
    const double x = px + kArrow[i].x * sx, y = py - kArrow[i].y * sy;
    if (i == 0)
      CGContextMoveToPoint(context, x, y);
    else
      CGContextAddLineToPoint(context, x, y);
  }
  CGContextClosePath(context);
  CGContextSetRGBFillColor(context, 1, 1, 1, 1);
  CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
  CGContextSetLineWidth(context, std::max(sx, 1.0));
  CGContextDrawPath(context, kCGPathFillStroke);
}
