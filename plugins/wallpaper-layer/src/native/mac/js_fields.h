// Filling the plain objects the exports return, field by field, in node_support's error form.
#pragma once

#include <node_api.h>

#include "node_support/throw_error.h"

namespace deskanchor {

// Sets `key` to `*value` once the call that wrote it (its status `made`) has succeeded. The value is
// passed by address so that it is read only after that call has run. A failure leaves its Error
// pending; the caller goes on with the next field.
inline void SetField(napi_env env, napi_value object, const char* key, napi_status made, const napi_value* value) {
  if (node_support::Check(env, made)) node_support::Check(env, napi_set_named_property(env, object, key, *value));
}

}  // namespace deskanchor
