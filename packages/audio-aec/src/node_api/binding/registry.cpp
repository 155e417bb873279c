#include "binding/registry.h"

#include <algorithm>

namespace sonalith::binding {

napi_type_tag type_tag_for(const std::string& class_name) {
  // FNV-1a of the class name: distinct per class, stable for the life of the process.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : class_name) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  constexpr uint64_t kLibraryMark = 0x736f6e616c697468ULL;
  return napi_type_tag{hash, kLibraryMark};
}

void Registry::add_export(std::string name, ExportCreator create) {
  exports_.push_back(ModuleExport{std::move(name), std::move(create)});
}

ClassEntry& Registry::entry(std::type_index type) {
  for (ClassEntry& e : classes_) {
    if (e.type == type) return e;
  }
  classes_.push_back(ClassEntry{type, "", {}});
  return classes_.back();
}

void Registry::append_sorted(ClassEntry& entry, std::vector<PropertyRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const PropertyRecord& a, const PropertyRecord& b) { return a.name < b.name; });
  for (PropertyRecord& r : records) entry.properties.push_back(std::move(r));
}

Registry& registry() {
  static Registry* instance = new Registry();
  return *instance;
}

}  // namespace sonalith::binding
