// Bringing a window's application to the front: the logic behind focusWindow.
#pragma once

#include <cstdint>
#include <optional>

// Activates the application that owns the on-screen window `windowId` (all its windows, ignoring
// other applications; then all windows; then no options). nullopt without the screen-recording
// permission; false when the window is not on screen, its owner is not a running application,
// every activation fails, or the framework raises.
std::optional<bool> FocusApplicationOfWindow(int32_t windowId);
