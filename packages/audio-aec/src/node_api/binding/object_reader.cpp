#include "binding/object_reader.h"

namespace sonalith::binding {

bool ObjectReader::fetch(const char* key, napi_value* value) {
  if (failure_) return false;
  if (!object_checked_ && !check_object()) return false;
  napi_value found = nullptr;
  napi_status status = NAPI(napi_get_named_property)(env_, object_, key, &found);
  if (status != napi_ok) {
    return fail(Failure{status, std::string("Failed to read field `") + key + "` of " + record_name_});
  }
  napi_valuetype type = napi_undefined;
  status = NAPI(napi_typeof)(env_, found, &type);
  if (status != napi_ok) {
    return fail(Failure{status, std::string("Failed to read field `") + key + "` of " + record_name_});
  }
  *value = type == napi_undefined ? nullptr : found;
  return true;
}

// Reading a key of null or undefined would throw the engine's own TypeError, which carries no
// status name; every other value that is not an object has no keys worth reading either.
bool ObjectReader::check_object() {
  object_checked_ = true;
  napi_valuetype type = napi_undefined;
  napi_status status = NAPI(napi_typeof)(env_, object_, &type);
  if (status != napi_ok) return fail(Failure{status, std::string("Failed to read ") + record_name_});
  if (type != napi_object && type != napi_function) {
    return fail(Failure{napi_object_expected, std::string("Expected an object for ") + record_name_});
  }
  return true;
}

}  // namespace sonalith::binding
