// An addon's table of plain exported functions, set on the exports object in the table's order
// (the order the host sees):
//
//   constexpr node_support::ExportedFunction kExports[] = {{"getAllWindows", GetAllWindows}, ...};
//   node_support::SetExportedFunctions(env, exports, kExports);
#pragma once

#include <napi.h>

#include <span>

namespace node_support {

struct ExportedFunction {
  const char* name;
  Napi::Value (*function)(const Napi::CallbackInfo&);
};

// Each function carries its export's name. A native exception never crosses into Node-API: it
// becomes a JavaScript Error for the caller ("out of memory" for a failed allocation, otherwise
// the exception's text). The table must outlive the module (a namespace-scope constexpr array):
// each function keeps a pointer to its entry, and the addon stays mapped once it has set its
// table (see module_residency.h). A property that cannot be set leaves its Error
// pending, and the next one is still tried.
void SetExportedFunctions(Napi::Env env, Napi::Object exports, std::span<const ExportedFunction> functions);

}  // namespace node_support
