// Which picture each screen shows as its wallpaper: from the system wallpaper store, the aerial
// videos and wallpaper extensions it names, or the workspace's desktop picture without a store.
#pragma once

#include <string>
#include <vector>

namespace deskanchor {

inline constexpr const char* kStorePath = "~/Library/Application Support/com.apple.wallpaper/Store/Index.plist";
inline constexpr const char* kAerialFolder = "/Library/Application Support/com.apple.idleassetsd/Customer";
inline constexpr const char* kDefaultDesktopPicture = "/System/Library/CoreServices/DefaultDesktop.heic";
// The store is a few kilobytes; anything far larger is not the system's.
inline constexpr size_t kStoreMaxBytes = 8 << 20;
inline constexpr size_t kConfigurationMaxBytes = 1 << 20;

struct WallpaperEntry {
  double x = 0, y = 0, width = 0, height = 0;  // global display coordinates, y down
  std::string path;
  int position = 0;
  std::string background;
};

// One entry per screen whose wallpaper resolved, in AppKit's screen order (primary first).
std::vector<WallpaperEntry> ResolveDesktopWallpapers();

}  // namespace deskanchor
