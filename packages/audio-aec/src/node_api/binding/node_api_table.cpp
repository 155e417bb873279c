#include "binding/node_api_table.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace sonalith::binding {
namespace {

enum FunctionIndex : int {
#define SONALITH_INDEX(name) index_##name,
  SONALITH_NODE_API_FUNCTIONS(SONALITH_INDEX)
#undef SONALITH_INDEX
};

constexpr const char* kFunctionNames[] = {
#define SONALITH_NAME(name) #name,
    SONALITH_NODE_API_FUNCTIONS(SONALITH_NAME)
#undef SONALITH_NAME
};

void report_missing(const char* name) {
  std::string line = std::string("Node-API symbol ") + name + " has not been loaded\n";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

template <int Index, class Fn>
struct Substitute;

template <int Index, class... Args>
struct Substitute<Index, napi_status (*)(Args...)> {
  static napi_status call(Args...) {
    report_missing(kFunctionNames[Index]);
    return napi_generic_failure;
  }
};

template <int Index, class Fn>
void bind_one(std::atomic<Fn>& slot, void* program) {
  void* found = program ? ::dlsym(program, kFunctionNames[Index]) : nullptr;
  Fn fn = found ? reinterpret_cast<Fn>(found) : &Substitute<Index, Fn>::call;
  if (slot.load(std::memory_order_relaxed) != fn) slot.store(fn, std::memory_order_relaxed);
}

}  // namespace

NodeApi& node_api() {
  // Never destroyed: calls may arrive from finalizers while the process shuts down.
  static NodeApi* table = [] {
    auto* t = new NodeApi();
#define SONALITH_SUBSTITUTE(name) \
  t->name.store(&Substitute<index_##name, decltype(&::name)>::call, std::memory_order_relaxed);
    SONALITH_NODE_API_FUNCTIONS(SONALITH_SUBSTITUTE)
#undef SONALITH_SUBSTITUTE
    return t;
  }();
  return *table;
}

void bind_node_api() {
  // The running program and everything loaded with it, not a library named by path.
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  NodeApi& table = node_api();
#define SONALITH_BIND(name) bind_one<index_##name>(table.name, program);
  SONALITH_NODE_API_FUNCTIONS(SONALITH_BIND)
#undef SONALITH_BIND
  if (program) ::dlclose(program);
}

}  // namespace sonalith::binding
