// ScreenCaptureKit stand-in: the shareable-content query, which is what makes the system ask the user
// for the screen-recording permission when it has not been decided.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macsim/coregraphics.h"
#include "macsim/export.h"

struct SCWindowInfo {
  CGWindowID windowID;
  CGRect frame;
  bool onScreen;
};

struct SCDisplayInfo {
  CGDirectDisplayID displayID;
  CGRect frame;
};

class MACSIM_API SCShareableContent {
 public:
  std::vector<SCWindowInfo> windows;
  std::vector<SCDisplayInfo> displays;

  // Answers on a global queue: the content, or nullptr with an error text when the permission is
  // missing (fault point "SCShareableContent.getShareableContent" with a null fault: an error too).
  // Every call is recorded as a screen-recording request.
  static void getShareableContentWithCompletionHandler(
      std::function<void(std::shared_ptr<SCShareableContent> content, std::optional<std::string> error)> handler);
};

namespace macsim {
// Shareable-content queries made since the last reset.
MACSIM_API int shareable_content_requests();
}  // namespace macsim
