// SendChainNode: the JavaScript face of the microphone send chain.
#include <cstdint>
#include <optional>
#include <string>

#include "binding/callbacks.h"
#include "click_filter_state_js.h"
#include "send_chain/send_chain.h"

namespace sonalith::node_api {
namespace {

// The gate's display record; a wrapper so that its conversion stays in this file.
struct GateStateJs {
  GateStateReport report;
};

}  // namespace
}  // namespace sonalith::node_api

namespace sonalith::binding {

template <>
struct ToJs<node_api::GateStateJs> {
  static napi_status convert(napi_env env, const node_api::GateStateJs& v, napi_value* out) {
    return RecordWriter(env)
        .required("open", v.report.open)
        .required("gain", v.report.gain)
        .required("floor", v.report.floor)
        .required("strengthDb", v.report.strength_db)
        .optional("openAt", v.report.open_at)
        .finish(out);
  }
};

// The chain's stages take about 36 KB (its noise suppressor most of it); a voice stage, created by
// a later configure, adds its shifter's 320 KB (measured). Reported up front, since only the
// constructor reports.
template <>
struct NativeFootprint<SendChain> {
  static constexpr size_t kStagesBytes = 36 * 1024;
  static constexpr size_t kVoiceStageBytes = 320 * 1024;
  static size_t bytes(const SendChain&) { return kStagesBytes + kVoiceStageBytes; }
};

}  // namespace sonalith::binding

namespace sonalith::node_api {
namespace {

using binding::Float32View;
using binding::Result;
using binding::SampleVector;

Result<std::unique_ptr<SendChain>> construct(double sample_rate) { return std::make_unique<SendChain>(sample_rate); }

void configure(SendChain& chain, bool hp_enabled, double hp_cutoff_hz, bool clamp_enabled, bool gate_enabled,
               double gate_min_threshold, double gate_hold_ms, double gate_strength_db, bool denoise_enabled,
               bool voice_enabled, double pitch_semitones, double formant_semitones,
               std::optional<uint32_t> transient_mode) {
  chain.configure(SendChainSettings{hp_enabled, hp_cutoff_hz, clamp_enabled, gate_enabled, gate_min_threshold,
                                    gate_hold_ms, gate_strength_db, denoise_enabled, voice_enabled,
                                    pitch_semitones, formant_semitones, transient_mode});
}

SampleVector process(SendChain& chain, Float32View block, double now_ms) {
  SampleVector out(block);
  chain.process(out, now_ms);
  return out;
}

std::optional<GateStateJs> gate_state(SendChain& chain) {
  if (auto report = chain.gate_state()) return GateStateJs{*report};
  return std::nullopt;
}

std::optional<ClickFilterStateJs> click_filter_state(SendChain& chain) {
  if (auto report = chain.click_filter_state()) return ClickFilterStateJs{*report};
  return std::nullopt;
}

}  // namespace

void register_send_chain_node_type(binding::Registry& registry) {
  registry.add_class_type<SendChain>("SendChainNode");
}

void register_send_chain_node_methods(binding::Registry& registry) {
  registry.add_class_members<SendChain>({
      binding::method<&click_filter_state>("clickFilterState"),
      binding::method<&configure>("configure"),
      binding::constructor<&construct>(),
      binding::method<&gate_state>("gateState"),
      binding::method<&process>("process"),
  });
}

}  // namespace sonalith::node_api
