#include "node_support/module_residency.h"

#include <dlfcn.h>

namespace node_support {

bool KeepModuleResident() {
  static const bool resident = [] {
    Dl_info info{};
    // This function is linked into each addon, so its address names the addon's own file.
    if (dladdr(reinterpret_cast<void*>(&KeepModuleResident), &info) == 0 || info.dli_fname == nullptr) return false;
    // NOLOAD takes a reference to the copy already mapped; NODELETE keeps it mapped after the last
    // dlclose. The handle is never closed.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  return resident;
}

}  // namespace node_support
