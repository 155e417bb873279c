#include "binding/object_reader.h"

namespace sonalith::binding {

bool ObjectReader::fetch(const char* key, napi_value* value) {
  if (failure_) return false;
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

}  // namespace sonalith::binding
