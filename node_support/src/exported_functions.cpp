#include "node_support/exported_functions.h"

namespace node_support {

void SetExportedFunctions(Napi::Env env, Napi::Object exports, std::span<const ExportedFunction> functions) {
  for (const ExportedFunction& entry : functions) exports.Set(entry.name, Napi::Function::New(env, entry.function, entry.name));
}

}  // namespace node_support
