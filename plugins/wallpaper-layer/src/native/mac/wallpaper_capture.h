// A JPEG of what a screen shows at the desktop level behind the host window: a ScreenCaptureKit
// screenshot of the wallpaper agent's window, or else a CoreGraphics image of everything on screen
// below the host window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "macsim/appkit_window.h"
#include "still_decoding.h"

namespace deskanchor {

inline constexpr const char* kSourceScreenCaptureKit = "screencapturekit";
inline constexpr const char* kSourceBelowWindow = "below-window";
inline constexpr const char* kWallpaperAgentBundle = "com.apple.wallpaper.agent";
inline constexpr long kScreenshotMinimumMacOS = 14;

struct CaptureRect {
  double x = 0, y = 0, width = 0, height = 0;  // global display coordinates, y down
};

struct Capture {
  std::string source;
  double x = 0, y = 0, width = 0, height = 0;
  JpegBytes image;
};

struct CaptureJob {
  CaptureRect rect;
  double scale = 1;
  uint32_t windowNumber = 0;
  bool useScreenCaptureKit = false;  // macOS 14 or later and the screen-recording permission
};

// The job for the window's screen (the first screen when the window is on none); nothing when
// there is no screen. Runs on the calling thread: reads AppKit and the permission.
std::optional<CaptureJob> PrepareCapture(const NSWindow& window);

// Called exactly once per job, on a background queue, with the result or nullptr.
using CaptureDelivery = std::function<void(std::unique_ptr<Capture>)>;

// Never blocks: the screenshot's completions arrive on ScreenCaptureKit's queues and the image
// work runs on the utility-priority global queue.
void StartCapture(const CaptureJob& job, CaptureDelivery deliver);

}  // namespace deskanchor
