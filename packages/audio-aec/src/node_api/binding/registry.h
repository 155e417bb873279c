#pragma once
// The two process-wide collections filled while the library is loaded: the module export list
// (in load order) and the class table (keyed by native type). The module entry turns them into
// JavaScript values for each environment.
#include <node_api.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "binding/failure.h"

namespace sonalith::binding {

// Creates the JavaScript value of one module-level export, or reports why it could not.
using ExportCreator = std::function<Result<napi_value>(napi_env)>;

struct ModuleExport {
  std::string name;
  ExportCreator create;
};

struct PropertyRecord {
  std::string name;
  bool is_constructor = false;
  napi_callback method = nullptr;
  napi_callback getter = nullptr;
  napi_property_attributes attributes = napi_default;
};

struct ClassEntry {
  std::type_index type;
  std::string name;
  std::vector<PropertyRecord> properties;
};

// Attribute sets the library uses.
inline constexpr auto kMemberAttributes =
    static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
inline constexpr auto kStaticAttributes = napi_static;

// Identity of a native class: its JavaScript name and its 128-bit type tag.
template <class Native>
struct ClassIdentity {
  static inline const char* name = "";
  static inline napi_type_tag tag{0, 0};
};

napi_type_tag type_tag_for(const std::string& class_name);

class Registry {
 public:
  void add_export(std::string name, ExportCreator create);

  // The native-type half of a class registration: its name, no properties.
  template <class Native>
  void add_class_type(const char* js_name) {
    ClassIdentity<Native>::name = js_name;
    ClassIdentity<Native>::tag = type_tag_for(js_name);
    entry(typeid(Native)).name = js_name;
  }

  // The methods half: constructor and other properties, appended in alphabetical order.
  template <class Native>
  void add_class_members(std::vector<PropertyRecord> records) {
    append_sorted(entry(typeid(Native)), std::move(records));
  }

  const std::vector<ModuleExport>& module_exports() const { return exports_; }
  const std::vector<ClassEntry>& classes() const { return classes_; }

 private:
  ClassEntry& entry(std::type_index type);
  static void append_sorted(ClassEntry& entry, std::vector<PropertyRecord> records);

  std::vector<ModuleExport> exports_;
  std::vector<ClassEntry> classes_;
};

// The one registry of the process, filled at load and read-only afterwards.
Registry& registry();

}  // namespace sonalith::binding
