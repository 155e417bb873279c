// libFuzzer target: the bytes are the wallpaper store file; the resolver reads it for one screen
// with the aerial and extension folders present, as getDesktopWallpapers does.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "macsim/appkit_screen.h"
#include "macsim/world.h"
#include "wallpaper_resolver.h"

namespace {

std::filesystem::path make_world() {
  const auto shm = std::filesystem::path("/dev/shm");
  const auto root = (std::filesystem::exists(shm) ? shm : std::filesystem::temp_directory_path()) /
                    ("deskanchor-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Users/brevvo/Library/Application Support/com.apple.wallpaper/Store");
  const auto aerial = root / "Library/Application Support/com.apple.idleassetsd/Customer/4K";
  std::filesystem::create_directories(aerial);
  std::ofstream(aerial / "ABCDEF01-2345-6789-ABCD-EF0123456789.mov") << "x";
  const auto ext = root / "System/Library/ExtensionKit/Extensions/A.appex/Contents";
  std::filesystem::create_directories(ext / "Resources");
  std::ofstream(ext / "Info.plist") << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.a</string></dict></plist>";
  std::ofstream(ext / "Resources/A-light.heic") << "x";
  std::ofstream(root / "a.heic") << "x";
  macsim::world().setRoot(root);
  macsim::world().setHomeDirectory("/Users/brevvo");
  macsim::DisplaySpec display;
  display.bounds = CGRectMake(0, 0, 1440, 900);
  const auto id = macsim::window_server().addDisplay(display);
  macsim::set_display_uuid(id, "11111111-2222-3333-4444-555555555555");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root = make_world();
  {
    std::ofstream store(root / "Users/brevvo/Library/Application Support/com.apple.wallpaper/Store/Index.plist",
                        std::ios::binary | std::ios::trunc);
    store.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto entries = deskanchor::ResolveDesktopWallpapers();
  if (entries.size() > 1) __builtin_trap();  // one screen: at most one entry
  return 0;
}
