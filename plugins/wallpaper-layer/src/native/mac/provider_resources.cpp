#include "provider_resources.h"

#include <map>
#include <mutex>

#include "macsim/corefoundation_propertylist.h"
#include "macsim/foundation_files.h"
#include "store_values.h"

namespace deskanchor {
namespace {

constexpr size_t kInfoPlistMaxBytes = 1 << 20;

using ProviderTable = std::map<std::string, std::string>;

std::optional<std::string> bundle_identifier(const std::string& infoPlistPath) {
  const auto bytes = macsim::read_regular_file(infoPlistPath, kInfoPlistMaxBytes);
  if (!bytes) return std::nullopt;
  const auto data = macsim::CFRef<CFDataRef>::adopt(
      CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size())));
  const auto info = macsim::CFRef<CFTypeRef>::adopt(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
  CFStringRef id = StringAt(info.get(), "CFBundleIdentifier");
  if (!id) return std::nullopt;
  return macsim::cf_string(id);
}

const ProviderTable* build_table() {
  auto* table = new ProviderTable;  // process-wide, never destroyed: Workers may read it at exit
  const auto entries = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(kExtensionsFolder);
  for (const std::string& entry : entries.value_or(std::vector<std::string>{})) {
    if (!entry.ends_with(".appex")) continue;
    const std::string contents = std::string(kExtensionsFolder) + "/" + entry + "/Contents";
    if (auto id = bundle_identifier(contents + "/Info.plist")) (*table)[*id] = contents + "/Resources";
  }
  return table;
}

}  // namespace

std::optional<std::string> ProviderResources(const std::string& provider) {
  static std::once_flag built;
  static const ProviderTable* byId = nullptr;
  std::call_once(built, [] { byId = build_table(); });
  auto it = byId->find(provider);
  if (it == byId->end()) return std::nullopt;
  return it->second;
}

}  // namespace deskanchor
