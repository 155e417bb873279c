// Fills the registry while the library is loaded, in the library's fixed load order. Each unit
// is declared weak: a class whose source is not part of this build is simply not exported.
#include "binding/registry.h"

namespace sonalith::node_api {

#define SONALITH_REGISTRATION_UNITS(X)   \
  X(register_aec_kind)                   \
  X(register_clamp_to_full_scale)        \
  X(register_set_current_thread_realtime) \
  X(register_send_chain_node_methods)    \
  X(register_send_chain_node_type)       \
  X(register_echo_canceller_node_type)   \
  X(register_transient_node_type)        \
  X(register_system_audio_tap_type)      \
  X(register_echo_canceller_node_methods) \
  X(register_denoise_node_type)          \
  X(register_highpass_node_type)         \
  X(register_system_audio_tap_methods)   \
  X(register_peak_limiter_node_methods)  \
  X(register_gate_node_type)             \
  X(register_gate_node_methods)          \
  X(register_highpass_node_methods)      \
  X(register_peak_limiter_node_type)     \
  X(register_denoise_node_methods)       \
  X(register_transient_node_methods)

#define SONALITH_DECLARE_UNIT(name) __attribute__((weak)) void name(binding::Registry&);
SONALITH_REGISTRATION_UNITS(SONALITH_DECLARE_UNIT)
#undef SONALITH_DECLARE_UNIT

namespace {

const bool g_registered = [] {
  binding::Registry& registry = binding::registry();
#define SONALITH_RUN_UNIT(name) \
  if (&name != nullptr) name(registry);
  SONALITH_REGISTRATION_UNITS(SONALITH_RUN_UNIT)
#undef SONALITH_RUN_UNIT
  return true;
}();

}  // namespace
}  // namespace sonalith::node_api
