// The library's only exported symbol: the Node-API module entry.
#include <node_api.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "binding/native_guard.h"
#include "binding/node_api_table.h"
#include "binding/registry.h"
#include "binding/throw_error.h"

namespace sonalith::binding {
namespace {

napi_value throw_no_constructor(napi_env env, napi_callback_info) {
  // Like every error of this library it carries a status name as its code.
  NAPI(napi_throw_error)(env, status_name(napi_generic_failure), "Class contains no `constructor`, can not new it!");
  return nullptr;
}

// Class constructors stay referenced for as long as their environment lives.
struct EnvironmentClasses {
  std::vector<napi_ref> constructors;
};

void release_environment_classes(napi_env env, void* data, void*) {
  auto* classes = static_cast<EnvironmentClasses*>(data);
  for (napi_ref ref : classes->constructors) NAPI(napi_delete_reference)(env, ref);
  delete classes;
}

void set_module_exports(napi_env env, napi_value exports) {
  for (const ModuleExport& entry : registry().module_exports()) {
    Result<napi_value> value = entry.create(env);
    if (!value.ok()) {
      throw_failure(env, value.failure());
      continue;
    }
    napi_status status = NAPI(napi_set_named_property)(env, exports, entry.name.c_str(), value.value());
    if (status != napi_ok) {
      throw_failure(env, Failure{status, "Failed to register export `" + entry.name + "`"});
    }
  }
}

napi_property_descriptor describe(const PropertyRecord& record) {
  return napi_property_descriptor{record.name.c_str(), nullptr, record.method, record.getter,
                                  nullptr, nullptr, record.attributes, nullptr};
}

// A method as a named function value, so stack traces and `fn.name` read as in JavaScript.
napi_property_descriptor describe_named_method(napi_env env, const PropertyRecord& record) {
  napi_value fn = nullptr;
  if (NAPI(napi_create_function)(env, record.name.c_str(), record.name.size(), record.method, nullptr,
                                 &fn) != napi_ok) {
    return describe(record);
  }
  return napi_property_descriptor{record.name.c_str(), nullptr, nullptr, nullptr,
                                  nullptr, fn, record.attributes, nullptr};
}

// Instance members go onto the prototype with plain property definitions rather than through
// the class definition: the engine would otherwise reject a foreign `this` before our callback
// runs, and the library reports that case itself (unwrap and type-tag errors).
napi_status define_prototype_members(napi_env env, napi_value constructor,
                                     const std::vector<napi_property_descriptor>& members) {
  if (members.empty()) return napi_ok;
  napi_value prototype = nullptr;
  napi_status status = NAPI(napi_get_named_property)(env, constructor, "prototype", &prototype);
  if (status != napi_ok) return status;
  return NAPI(napi_define_properties)(env, prototype, members.size(), members.data());
}

void define_classes(napi_env env, napi_value exports) {
  auto* classes = new EnvironmentClasses();
  for (const ClassEntry& entry : registry().classes()) {
    napi_callback construct = &throw_no_constructor;
    std::vector<napi_property_descriptor> statics;
    std::vector<napi_property_descriptor> members;
    for (const PropertyRecord& record : entry.properties) {
      if (record.is_constructor) {
        construct = record.method;
      } else if (record.attributes & napi_static) {
        statics.push_back(describe(record));
      } else if (record.method != nullptr) {
        members.push_back(describe_named_method(env, record));
      } else {
        members.push_back(describe(record));
      }
    }
    const std::string message = "Failed to register class `" + entry.name + "`";
    napi_value constructor = nullptr;
    napi_status status = NAPI(napi_define_class)(env, entry.name.c_str(), entry.name.size(), construct,
                                                 nullptr, statics.size(), statics.data(), &constructor);
    if (status == napi_ok) status = define_prototype_members(env, constructor, members);
    if (status != napi_ok) {
      throw_failure(env, Failure{status, message});
      continue;
    }
    napi_ref ref = nullptr;
    if (NAPI(napi_create_reference)(env, constructor, 1, &ref) == napi_ok) {
      classes->constructors.push_back(ref);
    }
    status = NAPI(napi_set_named_property)(env, exports, entry.name.c_str(), constructor);
    if (status != napi_ok) throw_failure(env, Failure{status, message});
  }
  if (NAPI(napi_set_instance_data)(env, classes, release_environment_classes, nullptr) != napi_ok) {
    release_environment_classes(env, classes, nullptr);
  }
}

std::mutex g_first_call_mutex;
std::atomic<bool> g_first_call_done{false};

}  // namespace
}  // namespace sonalith::binding

extern "C" __attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env,
                                                                                      napi_value exports) {
  using namespace sonalith::binding;
  bind_node_api();
  // A second environment arriving while the first is still being set up waits for it.
  std::unique_lock<std::mutex> first_call(g_first_call_mutex, std::defer_lock);
  if (!g_first_call_done.load(std::memory_order_acquire)) first_call.lock();
  guarded(env, [&] {
    set_module_exports(env, exports);
    define_classes(env, exports);
    return exports;
  });
  if (first_call.owns_lock()) g_first_call_done.store(true, std::memory_order_release);
  return exports;
}
