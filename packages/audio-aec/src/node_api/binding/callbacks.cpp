#include "binding/callbacks.h"

#include <cstdint>
#include <string>

namespace sonalith::binding::detail {

napi_value undefined_value(napi_env env) {
  napi_value out = nullptr;
  NAPI(napi_get_undefined)(env, &out);
  return out;
}

void* unwrap_checked(napi_env env, napi_value self, const char* class_name, const napi_type_tag* tag) {
  void* native = nullptr;
  napi_status status = NAPI(napi_unwrap)(env, self, &native);
  if (status != napi_ok || native == nullptr) {
    throw_failure(env, Failure{status == napi_ok ? napi_invalid_arg : status,
                               std::string("Failed to unwrap exclusive reference of `") + class_name +
                                   "` type from napi value"});
    return nullptr;
  }
  // Every instance of this library is wrapped, so the tag is what tells the classes apart.
  bool is_instance = false;
  status = NAPI(napi_check_object_type_tag)(env, self, tag, &is_instance);
  if (status != napi_ok) {
    throw_status(env, status, "type tag check failed");
    return nullptr;
  }
  if (!is_instance) {
    throw_failure(env, Failure{napi_invalid_arg,
                               std::string("Value is not an instance of class `") + class_name + "`"});
    return nullptr;
  }
  return native;
}

bool called_with_new(napi_env env, napi_callback_info info, const char* class_name) {
  napi_value new_target = nullptr;
  napi_status status = NAPI(napi_get_new_target)(env, info, &new_target);
  if (status != napi_ok) {
    throw_status(env, status, "Failed to read the constructor call");
    return false;
  }
  if (new_target == nullptr) {
    throw_failure(env, Failure{napi_invalid_arg, std::string("Class constructor `") + class_name +
                                                     "` cannot be invoked without `new`"});
    return false;
  }
  return true;
}

// The wrap's finalize hint carries the byte count reported for the instance.
napi_value attach_native(napi_env env, napi_value self, void* native, napi_finalize finalize,
                         size_t native_bytes, const char* class_name, const napi_type_tag* tag) {
  void* hint = reinterpret_cast<void*>(native_bytes);
  napi_status status = NAPI(napi_wrap)(env, self, native, finalize, hint, nullptr);
  if (status != napi_ok) {
    // Nothing was reported yet: finalize with no bytes to give back.
    finalize(env, native, nullptr);
    throw_status(env, status, (std::string("Failed to initialize class `") + class_name + "`").c_str());
    return nullptr;
  }
  int64_t adjusted = 0;
  NAPI(napi_adjust_external_memory)(env, static_cast<int64_t>(native_bytes), &adjusted);
  status = NAPI(napi_type_tag_object)(env, self, tag);
  if (status != napi_ok) {
    throw_status(env, status, "Failed to tag object with class identity");
    return nullptr;
  }
  return self;
}

void release_native_bytes(napi_env env, void* hint) {
  const auto bytes = static_cast<int64_t>(reinterpret_cast<uintptr_t>(hint));
  if (bytes == 0) return;
  int64_t adjusted = 0;
  NAPI(napi_adjust_external_memory)(env, -bytes, &adjusted);
}

}  // namespace sonalith::binding::detail
