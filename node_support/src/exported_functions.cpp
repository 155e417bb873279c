#include "node_support/exported_functions.h"

#include <exception>
#include <new>

#include "node_support/module_residency.h"
#include "node_support/throw_error.h"

namespace node_support {
namespace {

Napi::Value CallGuarded(const Napi::CallbackInfo& info) {
  const auto* entry = static_cast<const ExportedFunction*>(info.Data());
  try {
    return entry->function(info);
  } catch (const std::bad_alloc&) {
    ThrowError(info.Env(), "out of memory");
  } catch (const std::exception& e) {
    ThrowError(info.Env(), e.what());
  } catch (...) {
    ThrowError(info.Env(), "unknown native failure");
  }
  return Napi::Value();
}

}  // namespace

void SetExportedFunctions(Napi::Env env, Napi::Object exports, std::span<const ExportedFunction> functions) {
  // Each function points into the addon's own table, and platform threads may still run the
  // addon's code after the last environment that loaded it has ended.
  KeepModuleResident();
  for (const ExportedFunction& entry : functions) {
    exports.Set(entry.name, Napi::Function::New(env, CallGuarded, entry.name,
                                                const_cast<ExportedFunction*>(&entry)));
  }
}

}  // namespace node_support
