// The screen-recording permission and whether a capture target still exists: the logic behind
// hasScreenRecordingPermission, requestScreenRecordingAccess and captureTargetExists.
#pragma once

#include <cstdint>
#include <string_view>

// CoreGraphics' preflight, which never prompts; false when the framework raises.
bool ScreenRecordingPermitted();
// Asks ScreenCaptureKit for the shareable content and ignores the answer: the request is what
// makes the system ask the user.
void AskForScreenRecording();
// True unless the target is known not to exist: "window" (window list of that one window; no
// list: true), "display" (0 is the main display; no display list: true); any other kind: true.
// A framework exception gives true.
bool CaptureTargetStillExists(std::string_view kind, uint32_t id);
