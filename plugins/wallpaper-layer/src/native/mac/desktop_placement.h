// How the system shows a screen's picture, from the workspace's desktop-image options.
#pragma once

#include <string>

#include "macsim/corefoundation.h"

namespace deskanchor {

// Placement codes the host understands.
inline constexpr int kPositionCentered = 0;   // shown at its size (scaling none)
inline constexpr int kPositionStretched = 2;  // axes scaled independently
inline constexpr int kPositionFit = 3;        // scaled down to fit, never clipped
inline constexpr int kPositionFill = 4;       // scaled to fill, clipped

inline constexpr const char* kNoBackground = "#000000";

// From NSWorkspaceDesktopImageScalingKey and NSWorkspaceDesktopImageAllowClippingKey; `options`
// may be nullptr.
int PositionCode(CFDictionaryRef options);

// "#rrggbb" of NSWorkspaceDesktopImageFillColorKey in sRGB, clamped, rounded half away from zero.
std::string BackgroundColor(CFDictionaryRef options);

}  // namespace deskanchor
