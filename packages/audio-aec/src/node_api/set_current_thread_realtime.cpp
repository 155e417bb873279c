// setCurrentThreadRealtime: reports in its result whether the calling thread got the policy.
#include <optional>
#include <string>

#include "binding/callbacks.h"
#include "binding/to_js.h"
#include "realtime/realtime_promotion.h"

namespace sonalith::node_api {

struct RealtimeJs {
  bool granted = false;
  std::string policy_class;
  std::optional<std::string> error;
};

}  // namespace sonalith::node_api

namespace sonalith::binding {

template <>
struct ToJs<node_api::RealtimeJs> {
  static napi_status convert(napi_env env, node_api::RealtimeJs& result, napi_value* out) {
    return RecordWriter(env)
        .required("granted", result.granted)
        .required("class", result.policy_class)
        .optional("error", result.error)
        .finish(out);
  }
};

}  // namespace sonalith::binding

namespace sonalith::node_api {
namespace {

// The label is converted, so a wrong type still throws, and then not used.
RealtimeJs set_current_thread_realtime(std::optional<std::string> /*label*/) {
  realtime::RealtimeOutcome outcome = realtime::set_current_thread_realtime();
  return RealtimeJs{outcome.granted, realtime::kPolicyClass, std::move(outcome.error)};
}

}  // namespace

void register_set_current_thread_realtime(binding::Registry& registry) {
  binding::add_function<&set_current_thread_realtime>(registry, "setCurrentThreadRealtime",
                                                      "set_current_thread_realtime");
}

}  // namespace sonalith::node_api
