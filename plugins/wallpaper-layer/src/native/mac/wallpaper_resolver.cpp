#include "wallpaper_resolver.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "desktop_placement.h"
#include "macsim/appkit_screen.h"
#include "macsim/appkit_workspace.h"
#include "macsim/corefoundation_preferences.h"
#include "macsim/corefoundation_propertylist.h"
#include "macsim/corefoundation_url.h"
#include "macsim/foundation_files.h"
#include "provider_resources.h"
#include "store_values.h"

namespace deskanchor {
namespace {

using macsim::CFRef;

std::string lowercase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
std::string uppercase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

CFRef<CFTypeRef> property_list_of(const uint8_t* bytes, size_t length) {
  const auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length)));
  return CFRef<CFTypeRef>::adopt(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
}

// The store's root dictionary, or nothing when the file is missing, unreadable or not a dictionary.
CFRef<CFTypeRef> read_store() {
  const auto bytes = macsim::read_regular_file(kStorePath, kStoreMaxBytes);
  if (!bytes) return {};
  auto store = property_list_of(bytes->data(), bytes->size());
  return IsA(store.get(), CFDictionaryGetTypeID()) ? store : CFRef<CFTypeRef>();
}

std::optional<std::string> display_uuid(const NSScreen& screen) {
  CFTypeRef number = ValueOfType(screen.deviceDescription(), "NSScreenNumber", CFNumberGetTypeID());
  if (!number) return std::nullopt;
  int64_t id = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &id);
  const auto uuid = CFRef<CFUUIDRef>::adopt(CGDisplayCreateUUIDFromDisplayID(static_cast<CGDirectDisplayID>(id)));
  if (!uuid) return std::nullopt;
  return macsim::cf_string(CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid.get())).get());
}

// A file entry's location: a file URL stands for its decoded path, any other text for itself only
// when it is an absolute path.
std::optional<std::string> entry_path(CFStringRef text) {
  const auto url = CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, text, nullptr));
  if (url) {
    const auto scheme = CFRef<CFStringRef>::adopt(CFURLCopyScheme(url.get()));
    if (scheme && macsim::cf_string(scheme.get()) == "file") {
      const auto path = CFRef<CFStringRef>::adopt(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
      if (!path) return std::nullopt;  // undecodable, or a NUL byte after decoding
      return macsim::cf_string(path.get());
    }
  }
  std::string s = macsim::cf_string(text);
  if (!s.starts_with('/') || s.find('\0') != std::string::npos) return std::nullopt;
  return s;
}

std::optional<std::string> first_existing_file(CFTypeRef choice) {
  CFArrayRef files = ArrayAt(choice, "Files");
  if (!files) return std::nullopt;
  for (CFIndex i = 0; i < CFArrayGetCount(files); ++i) {
    CFTypeRef entry = CFArrayGetValueAtIndex(files, i);
    CFStringRef text = nullptr;
    if (IsA(entry, CFDictionaryGetTypeID())) {
      text = StringAt(entry, "relative");
      if (!text) text = StringAt(entry, "url");
    } else if (IsA(entry, CFStringGetTypeID())) {
      text = static_cast<CFStringRef>(entry);
    }
    if (!text) continue;
    const auto path = entry_path(text);
    if (path && NSFileManager::defaultManager()->fileExistsAtPath(*path)) return path;
  }
  return std::nullopt;
}

bool is_uuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

std::optional<std::string> aerial_video(CFTypeRef choice) {
  CFDataRef configuration = static_cast<CFDataRef>(ValueOfType(choice, "Configuration", CFDataGetTypeID()));
  if (!configuration || CFDataGetLength(configuration) == 0 ||
      static_cast<size_t>(CFDataGetLength(configuration)) > kConfigurationMaxBytes)
    return std::nullopt;
  const auto parsed = property_list_of(CFDataGetBytePtr(configuration), static_cast<size_t>(CFDataGetLength(configuration)));
  std::vector<std::string> strings;
  CollectStrings(parsed.get(), strings);
  const auto folders = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(kAerialFolder).value_or(std::vector<std::string>{});
  for (const std::string& s : strings) {
    if (!is_uuid(s)) continue;
    for (const std::string& folder : folders) {
      std::string path = std::string(kAerialFolder) + "/" + folder + "/" + uppercase(s) + ".mov";
      if (NSFileManager::defaultManager()->fileExistsAtPath(path)) return path;
    }
  }
  return std::nullopt;
}

bool dark_appearance() {
  CFPreferencesAppSynchronize(kCFPreferencesAnyApplication);
  const auto style = CFRef<CFTypeRef>::adopt(CFPreferencesCopyAppValue(CFSTR("AppleInterfaceStyle"), kCFPreferencesAnyApplication));
  return IsA(style.get(), CFStringGetTypeID()) && lowercase(macsim::cf_string(static_cast<CFStringRef>(style.get()))) == "dark";
}

std::optional<std::string> extension_still(const std::string& provider) {
  const auto resources = ProviderResources(provider);
  if (!resources) return std::nullopt;
  const std::string suffix = dark_appearance() ? "dark.heic" : "light.heic";
  const auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(*resources).value_or(std::vector<std::string>{});
  for (const std::string& name : names) {
    const std::string lower = lowercase(name);
    if (!lower.starts_with("thumbnail") && lower.ends_with(suffix)) return *resources + "/" + name;
  }
  return std::nullopt;
}

std::optional<std::string> path_from_store(CFTypeRef store, const NSScreen& screen) {
  CFTypeRef choice = nullptr;
  if (const auto uuid = display_uuid(screen)) {
    if (CFDictionaryRef displays = DictionaryAt(store, "Displays")) choice = ChoiceIn(ValueOfType(displays, uuid->c_str(), CFDictionaryGetTypeID()));
  }
  if (!choice) choice = ChoiceIn(ValueOfType(store, "AllSpacesAndDisplays", CFDictionaryGetTypeID()));
  if (!IsA(choice, CFDictionaryGetTypeID())) return std::nullopt;
  if (auto file = first_existing_file(choice)) return file;
  CFStringRef provider = StringAt(choice, "Provider");
  if (!provider) return std::nullopt;
  const std::string id = macsim::cf_string(provider);
  if (lowercase(id).find("aerial") != std::string::npos) return aerial_video(choice);
  return extension_still(id);
}

std::optional<std::string> path_from_workspace(const NSScreen& screen) {
  const auto url = CFRef<CFURLRef>::adopt(NSWorkspace::sharedWorkspace()->desktopImageURLForScreen(screen));
  if (!url) return std::nullopt;
  const auto path = CFRef<CFStringRef>::adopt(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
  if (!path) return std::nullopt;
  std::string p = macsim::cf_string(path.get());
  if (p == kDefaultDesktopPicture) return std::nullopt;
  return p;
}

}  // namespace

std::vector<WallpaperEntry> ResolveDesktopWallpapers() {
  std::vector<WallpaperEntry> entries;
  const auto screens = NSScreen::screens();
  if (screens.empty()) return entries;
  const NSRect primary = screens.front()->frame();
  const auto store = read_store();
  for (const auto& screen : screens) {
    const auto path = store ? path_from_store(store.get(), *screen) : path_from_workspace(*screen);
    if (!path || path->empty()) continue;
    const auto options = CFRef<CFDictionaryRef>::adopt(NSWorkspace::sharedWorkspace()->desktopImageOptionsForScreen(*screen));
    const NSRect frame = screen->frame();
    WallpaperEntry entry;
    entry.x = frame.origin.x;
    entry.y = (primary.origin.y + primary.size.height) - (frame.origin.y + frame.size.height);
    entry.width = frame.size.width;
    entry.height = frame.size.height;
    entry.path = *path;
    entry.position = PositionCode(options.get());
    entry.background = BackgroundColor(options.get());
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace deskanchor
