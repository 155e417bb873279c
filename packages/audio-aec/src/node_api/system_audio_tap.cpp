// SystemAudioTap: a class with static methods only, over the process-wide tap.
#include <optional>
#include <string>
#include <variant>

#include "binding/callbacks.h"
#include "binding/to_js.h"
#include "system_tap/system_tap.h"

namespace sonalith::node_api {

// The class has no instances; the type only names it in the class table.
struct SystemAudioTap {};

struct CombinedTapJs {
  std::string device_uid;
  uint32_t mic_channels = 1;
};

}  // namespace sonalith::node_api

namespace sonalith::binding {

template <>
struct ToJs<node_api::CombinedTapJs> {
  static napi_status convert(napi_env env, node_api::CombinedTapJs& tap, napi_value* out) {
    return RecordWriter(env).required("deviceUid", tap.device_uid).required("micChannels", tap.mic_channels).finish(out);
  }
};

}  // namespace sonalith::binding

namespace sonalith::node_api {
namespace {

using binding::generic_failure;
using binding::Result;
using system_tap::TapError;

Result<std::string> create() {
  auto created = system_tap::create();
  if (auto* error = std::get_if<TapError>(&created)) return generic_failure(system_tap::create_error_message(*error));
  return std::move(std::get<std::string>(created));
}

Result<CombinedTapJs> create_combined(std::optional<std::string> input_device_name) {
  auto created = system_tap::create_combined(input_device_name);
  if (auto* error = std::get_if<TapError>(&created)) return generic_failure(system_tap::printed_form(*error));
  auto& tap = std::get<system_tap::CombinedTap>(created);
  return CombinedTapJs{std::move(tap.device_uid), tap.mic_channels};
}

void destroy() { system_tap::destroy(); }

bool is_open() { return system_tap::is_open(); }

bool supported() { return system_tap::supported(); }

}  // namespace

void register_system_audio_tap_type(binding::Registry& registry) {
  registry.add_class_type<SystemAudioTap>("SystemAudioTap");
}

void register_system_audio_tap_methods(binding::Registry& registry) {
  registry.add_class_members<SystemAudioTap>({
      binding::static_method<&create>("create"),
      binding::static_method<&create_combined>("createCombined"),
      binding::static_method<&destroy>("destroy"),
      binding::static_method<&is_open>("isOpen"),
      binding::static_method<&supported>("supported"),
  });
}

}  // namespace sonalith::node_api
