// Fills the registry while the library is loaded, in the library's fixed load order, which is
// also the order of the module-level exports. Every unit is required: one whose source is missing
// from the build fails the link instead of silently dropping out of the export table. Only a
// narrowed working build (SONALITH_ONLY) lets units be absent.
#include "binding/registry.h"

namespace sonalith::node_api {

#define SONALITH_REGISTRATION_UNITS(X)    \
  X(register_aec_kind)                    \
  X(register_clamp_to_full_scale)         \
  X(register_set_current_thread_realtime) \
  X(register_send_chain_node_methods)     \
  X(register_send_chain_node_type)        \
  X(register_echo_canceller_node_type)    \
  X(register_transient_node_type)         \
  X(register_system_audio_tap_type)       \
  X(register_echo_canceller_node_methods) \
  X(register_denoise_node_type)           \
  X(register_highpass_node_type)          \
  X(register_system_audio_tap_methods)    \
  X(register_peak_limiter_node_methods)   \
  X(register_gate_node_type)              \
  X(register_gate_node_methods)           \
  X(register_highpass_node_methods)       \
  X(register_peak_limiter_node_type)      \
  X(register_denoise_node_methods)        \
  X(register_transient_node_methods)

#ifdef SONALITH_PARTIAL_BUILD
#define SONALITH_DECLARE_UNIT(name) __attribute__((weak)) void name(binding::Registry&);
#define SONALITH_RUN_UNIT(name) \
  if (&name != nullptr) name(registry);
#else
#define SONALITH_DECLARE_UNIT(name) void name(binding::Registry&);
#define SONALITH_RUN_UNIT(name) name(registry);
#endif

SONALITH_REGISTRATION_UNITS(SONALITH_DECLARE_UNIT)

namespace {

const bool g_registered = [] {
  binding::Registry& registry = binding::registry();
  SONALITH_REGISTRATION_UNITS(SONALITH_RUN_UNIT)
  return true;
}();

}  // namespace

#undef SONALITH_DECLARE_UNIT
#undef SONALITH_RUN_UNIT
}  // namespace sonalith::node_api
