// The library's error form against a scripted Node-API: a pending JavaScript exception wins over
// the failure being reported, and a new error carries the status name as its code.
#include <gtest/gtest.h>
#include <node_api.h>

#include <string>
#include <vector>

#include "binding/node_api_table.h"
#include "binding/throw_error.h"

namespace sonalith::binding {
namespace {

// What the scripted host did; values are tagged pointers, never dereferenced.
struct ScriptedHost {
  bool pending = false;
  std::vector<std::string> calls;
  napi_value thrown = nullptr;
  std::vector<std::string> strings;
};
ScriptedHost host;

napi_value tagged(uintptr_t tag) { return reinterpret_cast<napi_value>(tag); }
const napi_value kPendingException = tagged(0x100);
const napi_value kNewError = tagged(0x200);

napi_status is_exception_pending(napi_env, bool* result) {
  host.calls.push_back("is_exception_pending");
  *result = host.pending;
  return napi_ok;
}
napi_status get_and_clear_last_exception(napi_env, napi_value* result) {
  host.calls.push_back("get_and_clear_last_exception");
  host.pending = false;
  *result = kPendingException;
  return napi_ok;
}
napi_status throw_value(napi_env, napi_value error) {
  host.calls.push_back("throw");
  host.thrown = error;
  host.pending = true;
  return napi_ok;
}
napi_status create_string_utf8(napi_env, const char* text, size_t length, napi_value* result) {
  host.strings.push_back(length == NAPI_AUTO_LENGTH ? std::string(text) : std::string(text, length));
  *result = tagged(0x300 + host.strings.size());
  return napi_ok;
}
napi_status create_error(napi_env, napi_value, napi_value, napi_value* result) {
  host.calls.push_back("create_error");
  *result = kNewError;
  return napi_ok;
}

class ErrorForm : public ::testing::Test {
 protected:
  void SetUp() override {
    host = ScriptedHost{};
    NodeApi& api = node_api();
    api.napi_is_exception_pending.store(&is_exception_pending);
    api.napi_get_and_clear_last_exception.store(&get_and_clear_last_exception);
    api.napi_throw.store(&throw_value);
    api.napi_create_string_utf8.store(&create_string_utf8);
    api.napi_create_error.store(&create_error);
  }
  napi_env env = reinterpret_cast<napi_env>(0x1);
};

TEST_F(ErrorForm, WithoutPendingExceptionThrowsANewErrorCodedWithTheStatusName) {
  throw_failure(env, Failure{napi_number_expected, "not a number"});
  EXPECT_EQ(host.thrown, kNewError);
  EXPECT_EQ(host.strings, (std::vector<std::string>{"NumberExpected", "not a number"}));
}

TEST_F(ErrorForm, PendingExceptionStatusThrowsNothingMore) {
  host.pending = true;
  throw_failure(env, Failure{napi_pending_exception, "reading a key"});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"is_exception_pending"}));
  EXPECT_TRUE(host.pending);
}

TEST_F(ErrorForm, OtherStatusWithPendingExceptionThrowsThePendingOneAgain) {
  host.pending = true;
  throw_status(env, napi_invalid_arg, "a later failure");
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"is_exception_pending", "get_and_clear_last_exception", "throw"}));
  EXPECT_EQ(host.thrown, kPendingException);
  EXPECT_TRUE(host.strings.empty());
}

TEST_F(ErrorForm, UnknownStatusesAreNamedUnknown) {
  EXPECT_STREQ(status_name(napi_no_external_buffers_allowed), "NoExternalBuffersAllowed");
  EXPECT_STREQ(status_name(static_cast<napi_status>(23)), "Unknown");
}

}  // namespace
}  // namespace sonalith::binding
