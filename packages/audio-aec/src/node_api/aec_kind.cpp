#include "aec_kind.h"

#include "binding/node_api_table.h"
#include "binding/registry.h"

namespace sonalith::node_api {
namespace {

using binding::Failure;
using binding::Result;

Result<napi_value> create_aec_kind(napi_env env) {
  napi_value reference = nullptr;
  napi_value standalone = nullptr;
  napi_value object = nullptr;
  if (napi_status s = NAPI(napi_create_int32)(env, static_cast<int32_t>(AecKind::Reference), &reference);
      s != napi_ok) {
    return Failure{s, "Failed to create object"};
  }
  if (napi_status s = NAPI(napi_create_int32)(env, static_cast<int32_t>(AecKind::Standalone), &standalone);
      s != napi_ok) {
    return Failure{s, "Failed to create object"};
  }
  if (napi_status s = NAPI(napi_create_object)(env, &object); s != napi_ok) {
    return Failure{s, "Failed to create object"};
  }
  // Read-only, hidden from enumeration, not configurable.
  const napi_property_descriptor members[] = {
      {"Reference", nullptr, nullptr, nullptr, nullptr, reference, napi_default, nullptr},
      {"Standalone", nullptr, nullptr, nullptr, nullptr, standalone, napi_default, nullptr},
  };
  if (napi_status s = NAPI(napi_define_properties)(env, object, 2, members); s != napi_ok) {
    return Failure{s, "Failed to define properties"};
  }
  return object;
}

}  // namespace

void register_aec_kind(binding::Registry& registry) { registry.add_export("AecKind", &create_aec_kind); }

}  // namespace sonalith::node_api
