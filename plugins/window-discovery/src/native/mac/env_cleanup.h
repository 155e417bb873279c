// The environment cleanup hook, registered once for each JavaScript environment that loads the
// module, however often it is loaded there.
#pragma once

#include <node_api.h>

namespace panescout {

// False after raising a JavaScript Error when the hook could not be registered.
bool RegisterEnvCleanupOnce(napi_env env);

}  // namespace panescout
