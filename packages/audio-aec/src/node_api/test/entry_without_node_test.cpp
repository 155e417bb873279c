// The library loaded into a program that exports no Node-API: every call it makes through the
// unbound table must say which function is missing instead of crashing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <node_api.h>

#include <string>

namespace {

using RegisterModule = napi_value (*)(napi_env, napi_value);

TEST(EntryWithoutNode, MissingFunctionsReportThemselvesAndFail) {
  void* library = dlopen(SONALITH_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<RegisterModule>(dlsym(library, "napi_register_module_v1"));
  ASSERT_NE(entry, nullptr);

  testing::internal::CaptureStderr();
  napi_value exports = entry(nullptr, nullptr);
  const std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_EQ(exports, nullptr);
  // The first export built is the AecKind enum, whose first step creates a 32-bit integer.
  EXPECT_EQ(errors.rfind("Node-API symbol napi_create_int32 has not been loaded\n", 0), 0u) << errors;
  EXPECT_NE(errors.find("Node-API symbol napi_define_class has not been loaded\n"), std::string::npos);
}

TEST(EntryWithoutNode, ExportsOnlyTheModuleEntry) {
  void* library = dlopen(SONALITH_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "napi_register_module_v1"), nullptr);
  EXPECT_EQ(dlsym(library, "node_api_module_get_api_version_v1"), nullptr);
}

}  // namespace
