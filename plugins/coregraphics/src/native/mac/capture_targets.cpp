#include "capture_targets.h"

#include "framework_guard.h"
#include "macsim/autorelease.h"
#include "macsim/coregraphics.h"
#include "macsim/screencapturekit.h"
#include "node_support/window_list_entry.h"

namespace {

constexpr uint32_t kMaxDisplays = 32;

bool window_exists(uint32_t id) {
  auto list = node_support::CopyWindowList(kCGWindowListOptionIncludingWindow, id);
  if (!list) return true;
  // Compared in the window number's low 32 bits.
  for (const auto& entry : *list)
    if (entry.number && entry.windowId() == id) return true;
  return false;
}

bool display_exists(uint32_t id) {
  if (id == 0) id = CGMainDisplayID();
  CGDirectDisplayID displays[kMaxDisplays];
  uint32_t count = 0;
  if (CGGetOnlineDisplayList(kMaxDisplays, displays, &count) != kCGErrorSuccess) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (displays[i] == id) return true;
  return false;
}

}  // namespace

bool ScreenRecordingPermitted() {
  return guard_framework_call("hasScreenRecordingPermission", [] { return false; },
                              [] { return CGPreflightScreenCaptureAccess(); });
}

void AskForScreenRecording() {
  SCShareableContent::getShareableContentWithCompletionHandler([](auto, auto) {});
}

bool CaptureTargetStillExists(std::string_view kind, uint32_t id) {
  return guard_framework_call("captureTargetExists", [] { return true; }, [&] {
    macsim::AutoreleasePool pool;
    if (kind == "window") return window_exists(id);
    if (kind == "display") return display_exists(id);
    return true;
  });
}
