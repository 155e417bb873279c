// CoreGraphics stand-in: the window server of the simulated Mac (displays, windows, the pointer),
// window lists, window and display images, bitmap contexts, the screen-recording preflight and
// session event taps. Names and option values are the platform's.
//
// Coordinates: displays and window bounds are in global points, origin at the top-left corner of
// the main display, y growing downwards. Images are in pixels (points x backing scale).
//
// Window content is a deterministic pattern so that tests can check scaling and orientation: a
// window with base colour (r, g, b) shows four quadrants split at half its width and height,
//   top-left (r, g, b)   top-right (r ^ 0x80, g, b)
//   bottom-left (r, g ^ 0x80, b)   bottom-right (r, g, b ^ 0x80)
// (macsim::window_quadrant_color). A display image is the on-screen windows composited back to
// front over black, sampled at pixel centres; there is no desktop unless a test adds a desktop
// element window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "macsim/corefoundation.h"
#include "macsim/export.h"
#include "macsim/runloop.h"

// ---- geometry ----
using CGFloat = double;
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{x, y}, {width, height}}; }

MACSIM_API extern const CGRect CGRectNull;  // the empty set: origin at +infinity
MACSIM_API extern const CGRect CGRectZero;
MACSIM_API bool CGRectIsNull(CGRect rect);
MACSIM_API bool CGRectIsEmpty(CGRect rect);  // null, or zero width or height
MACSIM_API bool CGRectContainsPoint(CGRect rect, CGPoint point);  // min edges in, max edges out
MACSIM_API bool CGRectIntersectsRect(CGRect a, CGRect b);
MACSIM_API CGRect CGRectIntersection(CGRect a, CGRect b);  // CGRectNull when disjoint
MACSIM_API CGFloat CGRectGetMinX(CGRect rect);
MACSIM_API CGFloat CGRectGetMinY(CGRect rect);
MACSIM_API CGFloat CGRectGetMaxX(CGRect rect);
MACSIM_API CGFloat CGRectGetMaxY(CGRect rect);
MACSIM_API CGFloat CGRectGetWidth(CGRect rect);
MACSIM_API CGFloat CGRectGetHeight(CGRect rect);
MACSIM_API bool CGRectEqualToRect(CGRect a, CGRect b);
// Reads the "X", "Y", "Width", "Height" numbers of a bounds dictionary; false (rect untouched)
// when the dictionary is NULL or any of the four is missing or not a number.
MACSIM_API bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef dictionary, CGRect* rect);
MACSIM_API CFDictionaryRef CGRectCreateDictionaryRepresentation(CGRect rect);

// ---- errors ----
using CGError = int32_t;
enum : CGError {
  kCGErrorSuccess = 0,
  kCGErrorFailure = 1000,
  kCGErrorIllegalArgument = 1001,
  kCGErrorInvalidConnection = 1002,
  kCGErrorNoneAvailable = 1011,
};

// ---- displays ----
using CGDirectDisplayID = uint32_t;
inline constexpr CGDirectDisplayID kCGNullDirectDisplay = 0;

MACSIM_API CGDirectDisplayID CGMainDisplayID();  // kCGNullDirectDisplay without displays
MACSIM_API CGRect CGDisplayBounds(CGDirectDisplayID display);  // CGRectZero for an unknown display
MACSIM_API size_t CGDisplayPixelsWide(CGDirectDisplayID display);  // in points, as on the platform
MACSIM_API size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
// Fills up to maxDisplays ids (main display first) and the total count; ids may be NULL to count.
MACSIM_API CGError CGGetOnlineDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* displayCount);
MACSIM_API CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* displayCount);

// ---- window lists ----
using CGWindowID = uint32_t;
inline constexpr CGWindowID kCGNullWindowID = 0;

using CGWindowListOption = uint32_t;
enum : CGWindowListOption {
  kCGWindowListOptionAll = 0,
  kCGWindowListOptionOnScreenOnly = 1 << 0,
  kCGWindowListOptionOnScreenAboveWindow = 1 << 1,
  kCGWindowListOptionOnScreenBelowWindow = 1 << 2,
  kCGWindowListOptionIncludingWindow = 1 << 3,
  kCGWindowListExcludeDesktopElements = 1 << 4,
};

// Keys of a window-list entry; each constant's text is its own name, as on the platform.
MACSIM_API extern const CFStringRef kCGWindowNumber;     // number
MACSIM_API extern const CFStringRef kCGWindowOwnerPID;   // number
MACSIM_API extern const CFStringRef kCGWindowOwnerName;  // string
MACSIM_API extern const CFStringRef kCGWindowName;       // string; absent for a window without a name
MACSIM_API extern const CFStringRef kCGWindowBounds;     // dictionary "X", "Y", "Width", "Height"
MACSIM_API extern const CFStringRef kCGWindowLayer;      // number
MACSIM_API extern const CFStringRef kCGWindowAlpha;      // number (floating point)
MACSIM_API extern const CFStringRef kCGWindowIsOnscreen; // boolean; present only for on-screen windows

// An array of entry dictionaries, front to back (+1), or NULL (fault point
// "CGWindowListCopyWindowInfo"). Options:
//   kCGWindowListOptionAll: every window, on screen or not;
//   kCGWindowListOptionOnScreenOnly: on-screen windows only;
//   kCGWindowListOptionIncludingWindow: the window `relativeToWindow` alone (an empty array when it
//     does not exist), or added to the above/below sets when combined with them;
//   kCGWindowListOptionOnScreenAboveWindow / BelowWindow: on-screen windows in front of / behind it;
//   kCGWindowListExcludeDesktopElements: leaves desktop-element windows out.
MACSIM_API CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

using CGWindowLevel = int32_t;
using CGWindowLevelKey = int32_t;
enum : CGWindowLevelKey {
  kCGBaseWindowLevelKey = 0,
  kCGMinimumWindowLevelKey = 1,
  kCGDesktopWindowLevelKey = 2,
  kCGNormalWindowLevelKey = 4,
  kCGFloatingWindowLevelKey = 5,
  kCGMaximumWindowLevelKey = 14,
  kCGDesktopIconWindowLevelKey = 18,
};
MACSIM_API CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key);

// ---- images ----
MACSIM_CF_TYPE(CGImage);
MACSIM_CF_TYPE(CGColorSpace);
MACSIM_CF_TYPE(CGContext);
using CGImageRef = const CGImage*;
using CGColorSpaceRef = const CGColorSpace*;
using CGContextRef = CGContext*;

using CGWindowImageOption = uint32_t;
enum : CGWindowImageOption {
  kCGWindowImageDefault = 0,
  kCGWindowImageBoundsIgnoreFraming = 1 << 0,
  kCGWindowImageShouldBeOpaque = 1 << 1,
  kCGWindowImageOnlyShadows = 1 << 2,
  kCGWindowImageBestResolution = 1 << 3,
  kCGWindowImageNominalResolution = 1 << 4,
};

MACSIM_API CFTypeID CGImageGetTypeID();
MACSIM_API CGImageRef CGImageRetain(CGImageRef image);  // NULL is allowed
MACSIM_API void CGImageRelease(CGImageRef image);       // NULL is allowed
MACSIM_API size_t CGImageGetWidth(CGImageRef image);
MACSIM_API size_t CGImageGetHeight(CGImageRef image);
MACSIM_API size_t CGImageGetBytesPerRow(CGImageRef image);
MACSIM_API size_t CGImageGetBitsPerPixel(CGImageRef image);

// An image of the windows the list options select within `screenBounds` (global points;
// CGRectNull: the selected windows' own bounds), at the backing scale of the display they are on
// with kCGWindowImageBestResolution and at scale 1 otherwise. Two selections give an image here:
// kCGWindowListOptionIncludingWindow alone (the window, which must be on screen), and
// kCGWindowListOptionOnScreenBelowWindow alone (the on-screen windows behind `windowID`, which must
// exist, composited over black within a non-null `screenBounds`); anything else gives NULL.
// Fault point "CGWindowListCreateImage". C linkage, so that it can be looked up by name through
// the platform library's handle.
extern "C" MACSIM_API CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption,
                                                         CGWindowID windowID, CGWindowImageOption imageOption);
// A composite of exactly the windows in `windowArray` (CFNumbers of window ids, front to back)
// within `screenBounds`; NULL for a NULL or empty array. Fault point
// "CGWindowListCreateImageFromArray".
MACSIM_API CGImageRef CGWindowListCreateImageFromArray(CGRect screenBounds, CFArrayRef windowArray,
                                                       CGWindowImageOption imageOption);
// The display's on-screen windows at its backing scale; NULL for an unknown display. Fault point
// "CGDisplayCreateImage".
MACSIM_API CGImageRef CGDisplayCreateImage(CGDirectDisplayID display);

// ---- colour spaces and bitmap contexts ----
MACSIM_API extern const CFStringRef kCGColorSpaceSRGB;
MACSIM_API extern const CFStringRef kCGColorSpaceDisplayP3;
MACSIM_API CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name);  // NULL for an unknown name;
                                                                            // fault point of the same name
MACSIM_API CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
MACSIM_API void CGColorSpaceRelease(CGColorSpaceRef space);  // NULL is allowed

using CGBitmapInfo = uint32_t;
enum : CGBitmapInfo {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,
  kCGImageAlphaPremultipliedFirst = 2,
  kCGImageAlphaLast = 3,
  kCGImageAlphaFirst = 4,
  kCGImageAlphaNoneSkipLast = 5,
  kCGImageAlphaNoneSkipFirst = 6,
  kCGBitmapAlphaInfoMask = 0x1F,
  kCGBitmapByteOrderDefault = 0 << 12,
  kCGBitmapByteOrder32Little = 2 << 12,
  kCGBitmapByteOrder32Big = 4 << 12,
  kCGBitmapByteOrderMask = 0x7000,
};

// 8 bits per component, 4 bytes a pixel: memory order R, G, B, A/X (alpha last with default or
// 32Big order) or B, G, R, A/X (alpha first with 32Little order). Other layouts, a NULL space,
// bytesPerRow below width x 4 or a zero size give NULL. `data` NULL makes the context own its
// memory. Fault point "CGBitmapContextCreate".
MACSIM_API CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                              size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
MACSIM_API void CGContextRelease(CGContextRef context);  // NULL is allowed
MACSIM_API void* CGBitmapContextGetData(CGContextRef context);
MACSIM_API size_t CGBitmapContextGetWidth(CGContextRef context);
MACSIM_API size_t CGBitmapContextGetHeight(CGContextRef context);
MACSIM_API size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
MACSIM_API CGImageRef CGBitmapContextCreateImage(CGContextRef context);  // a copy of the pixels (+1)

// Drawing uses the context's coordinates: origin at the bottom-left, y up, one unit a pixel.
// Images are scaled into `rect` (nearest pixel centre) and clipped to the bitmap. Fault point
// "CGContextDrawImage" (a raise fault stands for a drawing exception).
MACSIM_API void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
MACSIM_API void CGContextSetRGBFillColor(CGContextRef context, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
MACSIM_API void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
MACSIM_API void CGContextSetLineWidth(CGContextRef context, CGFloat width);
MACSIM_API void CGContextFillRect(CGContextRef context, CGRect rect);
MACSIM_API void CGContextBeginPath(CGContextRef context);
MACSIM_API void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
MACSIM_API void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
MACSIM_API void CGContextClosePath(CGContextRef context);
enum CGPathDrawingMode : int32_t { kCGPathFill = 0, kCGPathEOFill = 1, kCGPathStroke = 2, kCGPathFillStroke = 3 };
MACSIM_API void CGContextDrawPath(CGContextRef context, CGPathDrawingMode mode);

// ---- screen-recording permission ----
// Reads the permission; never prompts.
MACSIM_API bool CGPreflightScreenCaptureAccess();
// Records a prompt and returns the permission as it stands.
MACSIM_API bool CGRequestScreenCaptureAccess();

// ---- events and event taps ----
MACSIM_CF_TYPE(CGEvent);
MACSIM_CF_TYPE(__CFMachPort);
using CGEventRef = CGEvent*;
using CFMachPortRef = __CFMachPort*;
using CGEventSourceRef = const void*;  // only NULL is used
struct __CGEventTapProxy;
using CGEventTapProxy = __CGEventTapProxy*;

using CGEventType = uint32_t;
enum : CGEventType {
  kCGEventNull = 0,
  kCGEventLeftMouseDown = 1,
  kCGEventLeftMouseUp = 2,
  kCGEventMouseMoved = 5,
  kCGEventKeyDown = 10,
  kCGEventKeyUp = 11,
  kCGEventFlagsChanged = 12,
  kCGEventTapDisabledByTimeout = 0xFFFFFFFE,
  kCGEventTapDisabledByUserInput = 0xFFFFFFFF,
};
using CGEventMask = uint64_t;
#define CGEventMaskBit(eventType) ((CGEventMask)1 << (eventType))

using CGEventFlags = uint64_t;
enum : CGEventFlags {
  kCGEventFlagMaskAlphaShift = 0x00010000,
  kCGEventFlagMaskShift = 0x00020000,
  kCGEventFlagMaskControl = 0x00040000,
  kCGEventFlagMaskAlternate = 0x00080000,
  kCGEventFlagMaskCommand = 0x00100000,
};

using CGEventField = uint32_t;
enum : CGEventField { kCGKeyboardEventAutorepeat = 8, kCGKeyboardEventKeycode = 9 };

using CGEventTapLocation = uint32_t;
enum : CGEventTapLocation { kCGHIDEventTap = 0, kCGSessionEventTap = 1, kCGAnnotatedSessionEventTap = 2 };
using CGEventTapPlacement = uint32_t;
enum : CGEventTapPlacement { kCGHeadInsertEventTap = 0, kCGTailAppendEventTap = 1 };
using CGEventTapOptions = uint32_t;
enum : CGEventTapOptions { kCGEventTapOptionDefault = 0, kCGEventTapOptionListenOnly = 1 };

// Returns the event (or another) to let it pass, NULL to swallow it (active filters only).
using CGEventTapCallBack = CGEventRef (*)(CGEventTapProxy proxy, CGEventType type, CGEventRef event, void* userInfo);

// A new event carrying the current pointer location (global points); the source is ignored.
MACSIM_API CGEventRef CGEventCreate(CGEventSourceRef source);
MACSIM_API CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, uint16_t virtualKey, bool keyDown);
MACSIM_API CGPoint CGEventGetLocation(CGEventRef event);
MACSIM_API CGEventType CGEventGetType(CGEventRef event);
MACSIM_API CGEventFlags CGEventGetFlags(CGEventRef event);
MACSIM_API void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
MACSIM_API int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);

// A disabled tap's Mach port (+1), or NULL: fault point "CGEventTapCreate"; also NULL when the
// process is not trusted for accessibility. Its events are delivered on the run loop its source is
// added to, in a mode the loop runs.
MACSIM_API CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options,
                                          CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo);
MACSIM_API void CGEventTapEnable(CFMachPortRef tap, bool enable);
MACSIM_API bool CGEventTapIsEnabled(CFMachPortRef tap);
// A run-loop source for the tap's port (+1), or NULL: fault point "CFMachPortCreateRunLoopSource".
MACSIM_API CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef port, CFIndex order);
MACSIM_API void CFMachPortInvalidate(CFMachPortRef port);
MACSIM_API bool CFMachPortIsValid(CFMachPortRef port);

// ---- the simulated window server, for tests and the host's controls ----
namespace macsim {

struct RGB {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const RGB&) const = default;
};

// The colour of quadrant 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right of a window.
MACSIM_API RGB window_quadrant_color(RGB base, int quadrant);

struct DisplaySpec {
  CGDirectDisplayID id = 0;  // 0: the next free id
  CGRect bounds = CGRectMake(0, 0, 1920, 1080);
  double scale = 1;  // backing scale factor
  bool main = false; // the first display added is main until another claims it
  bool online = true;
};

// One window of the server. A key override replaces the entry's value for that key: an empty
// reference removes the key from the entry, any other value (of any type) stands in for it.
struct WindowSpec {
  CGWindowID id = 0;  // 0: the next free id
  int32_t pid = 0;
  std::string owner;
  std::optional<std::string> title;  // none: no kCGWindowName key
  CGRect bounds = CGRectMake(0, 0, 800, 600);
  int32_t layer = 0;
  double alpha = 1;
  bool onScreen = true;
  bool desktopElement = false;
  RGB color{};  // base colour of the content pattern; all zero: derived from the id
  std::map<std::string, CFRef<CFTypeRef>> keyOverrides;
};

class MACSIM_API WindowServer {
 public:
  // Displays
  CGDirectDisplayID addDisplay(DisplaySpec details);
  bool updateDisplay(CGDirectDisplayID id, const std::function<void(DisplaySpec&)>& change);
  bool removeDisplay(CGDirectDisplayID id);
  std::vector<DisplaySpec> displays() const;  // main display first
  std::optional<DisplaySpec> display(CGDirectDisplayID id) const;

  // Windows, front to back. A new window goes in front (or behind all with atBack).
  CGWindowID addWindow(WindowSpec details, bool atBack = false);
  bool updateWindow(CGWindowID id, const std::function<void(WindowSpec&)>& change);
  bool removeWindow(CGWindowID id);
  bool raiseWindow(CGWindowID id);
  // Moves the window behind every other window of its layer (in front of lower layers).
  bool orderWindowBack(CGWindowID id);
  std::vector<WindowSpec> windows() const;
  std::optional<WindowSpec> window(CGWindowID id) const;
  // The backing scale of the display that holds most of the rectangle (the main display's, or 1).
  double scaleFor(CGRect rect) const;

  // The pointer, in global points.
  void setPointer(CGPoint location);
  CGPoint pointer() const;

  // Counts every change, so image caches can tell they are stale.
  uint64_t generation() const;
};

MACSIM_API WindowServer& window_server();

// Session events: posts a keyboard event through the enabled session taps, head first, each on its
// own run loop. `done` is called once with true when a tap swallowed it, false when it passed every
// tap, from the thread of the last tap that saw it (the caller's, when no tap is enabled).
MACSIM_API void post_keyboard_event(uint16_t keyCode, CGEventFlags flags, bool keyDown,
                                    std::function<void(bool swallowed)> done);
// The system disables every enabled tap (kCGEventTapDisabledByTimeout or ...ByUserInput), telling
// each callback so on its run loop.
MACSIM_API void disable_event_taps(CGEventType reason);
// Taps created and not yet invalidated, and those of them enabled.
MACSIM_API int event_tap_count();
MACSIM_API int enabled_event_tap_count();

}  // namespace macsim
