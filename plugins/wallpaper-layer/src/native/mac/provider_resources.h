// The Resources folders of the installed wallpaper extensions, by bundle identifier.
#pragma once

#include <optional>
#include <string>

namespace deskanchor {

inline constexpr const char* kExtensionsFolder = "/System/Library/ExtensionKit/Extensions";

// The Resources folder of the extension whose bundle identifier is `provider`, or nothing. The
// table is built on the first call (once per process, even when several threads or Workers ask
// at the same moment) and never refreshed: an extension installed later is not seen.
std::optional<std::string> ProviderResources(const std::string& provider);

}  // namespace deskanchor
