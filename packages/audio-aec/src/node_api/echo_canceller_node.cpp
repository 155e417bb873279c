// EchoCancellerNode: the JavaScript face of the echo canceller and its two backends.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "aec/canceller.h"
#include "aec/standalone_canceller.h"
#include "aec_kind.h"
#include "binding/callbacks.h"
#include "binding/object_reader.h"
#include "binding/to_js.h"
#include "reference/reference_canceller.h"

namespace sonalith::node_api {

// The options object of setProcessing, as converted; defaults are applied afterwards.
struct ProcessingJs {
  bool noise_suppression = false;
  bool auto_gain_control = false;
  std::optional<bool> echo_cancellation;
  std::optional<std::string> noise_suppression_level;
  std::optional<double> agc_target_headroom_db;
  std::optional<double> agc_max_gain_db;
  std::optional<double> agc_initial_gain_db;
  std::optional<double> agc_ramp_db_per_sec;
};

struct EchoCancellerNode {
  std::unique_ptr<aec::Canceller> canceller;
  uint32_t frame_samples = 0;
};

}  // namespace sonalith::node_api

namespace sonalith::binding {

template <>
struct FromJs<node_api::ProcessingJs> {
  static Result<node_api::ProcessingJs> convert(napi_env env, napi_value v) {
    node_api::ProcessingJs out;
    ObjectReader reader(env, v, "ProcessingJs");
    reader.required("noiseSuppression", out.noise_suppression) &&
        reader.required("autoGainControl", out.auto_gain_control) &&
        reader.optional("echoCancellation", out.echo_cancellation) &&
        reader.optional("noiseSuppressionLevel", out.noise_suppression_level) &&
        reader.optional("agcTargetHeadroomDb", out.agc_target_headroom_db) &&
        reader.optional("agcMaxGainDb", out.agc_max_gain_db) &&
        reader.optional("agcInitialGainDb", out.agc_initial_gain_db) &&
        reader.optional("agcRampDbPerSec", out.agc_ramp_db_per_sec);
    if (!reader.ok()) return reader.failure();
    return out;
  }
};

// Either backend holds about 400 KB of filters and buffers (measured: 390 KB standalone, 410 KB
// reference); the engine must know, or thousands of dropped nodes pile up before a collection.
template <>
struct NativeFootprint<node_api::EchoCancellerNode> {
  static constexpr size_t kCancellerBytes = 400 * 1024;
  static size_t bytes(const node_api::EchoCancellerNode&) { return kCancellerBytes; }
};

template <>
struct ToJs<aec::AecMetrics> {
  static napi_status convert(napi_env env, aec::AecMetrics& m, napi_value* out) {
    return RecordWriter(env)
        .optional("erleDb", m.erle_db)
        .optional("erlDb", m.erl_db)
        .optional("delayMs", m.delay_ms)
        .finish(out);
  }
};

}  // namespace sonalith::binding

namespace sonalith::node_api {
namespace {

using binding::Float32View;
using binding::Result;
using binding::SampleVector;
using binding::Status;

// The configuration a reference node starts with: gain control and echo cancellation on,
// moderate noise suppression, default gain settings.
aec::ProcessingConfig starting_config() {
  aec::ProcessingConfig config;
  config.auto_gain_control = true;
  config.echo_cancellation = true;
  config.noise_suppression_level = aec::NoiseSuppressionLevel::Moderate;
  return config;
}

// Below 0 gives 0, above 1 gives 1; NaN stays NaN (the backend then ignores it).
double clamp_strength(std::optional<double> strength) {
  double s = strength.value_or(0.0);
  return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
}

template <class Backend>
Result<std::unique_ptr<EchoCancellerNode>> wrap_backend(
    std::variant<std::unique_ptr<Backend>, aec::AecError> built) {
  if (auto* error = std::get_if<aec::AecError>(&built)) {
    return binding::generic_failure(error->ToString());
  }
  auto node = std::make_unique<EchoCancellerNode>();
  node->canceller = std::move(std::get<std::unique_ptr<Backend>>(built));
  node->frame_samples = node->canceller->frame_samples();
  return node;
}

Result<std::unique_ptr<EchoCancellerNode>> construct(std::optional<AecKind> kind,
                                                     std::optional<double> voice_priority,
                                                     std::optional<double> echo_path) {
  if (kind == AecKind::Standalone) return wrap_backend(aec::EchoCanceller::Create());
  return wrap_backend(aec::ReferenceCanceller::Build(starting_config(),
                                                     static_cast<float>(clamp_strength(voice_priority)),
                                                     static_cast<float>(clamp_strength(echo_path))));
}

uint32_t frame_samples(const EchoCancellerNode& node) { return node.frame_samples; }

Status handle_render(EchoCancellerNode& node, Float32View frame) {
  if (auto error = node.canceller->handle_render(frame)) {
    return binding::generic_failure(error->ToString());
  }
  return Status::success();
}

Result<SampleVector> process_capture(EchoCancellerNode& node, Float32View frame) {
  SampleVector out(node.frame_samples, 0.f);
  if (auto error = node.canceller->process_capture(frame, out)) {
    return binding::generic_failure(error->ToString());
  }
  return out;
}

std::string implementation(const EchoCancellerNode& node) { return node.canceller->name(); }

aec::AecMetrics metrics(const EchoCancellerNode& node) { return node.canceller->metrics(); }

float finite_or(const std::optional<double>& value, float fallback) {
  return value && std::isfinite(*value) ? static_cast<float>(*value) : fallback;
}

Result<bool> set_processing(EchoCancellerNode& node, const ProcessingJs& options) {
  aec::NoiseSuppressionLevel level = aec::NoiseSuppressionLevel::Moderate;
  if (options.noise_suppression_level) {
    const std::string& text = *options.noise_suppression_level;
    if (text == "low") {
      level = aec::NoiseSuppressionLevel::Low;
    } else if (text == "moderate") {
      level = aec::NoiseSuppressionLevel::Moderate;
    } else if (text == "high") {
      level = aec::NoiseSuppressionLevel::High;
    } else if (text == "veryHigh") {
      level = aec::NoiseSuppressionLevel::VeryHigh;
    } else {
      return binding::generic_failure("unknown noiseSuppressionLevel " + aec::QuotedLiteral(text) +
                                      "; expected low, moderate, high or veryHigh");
    }
  }
  aec::ProcessingConfig config;
  config.agc = aec::AgcSettings{finite_or(options.agc_target_headroom_db, 5.f),
                                finite_or(options.agc_max_gain_db, 50.f),
                                finite_or(options.agc_initial_gain_db, 15.f),
                                finite_or(options.agc_ramp_db_per_sec, 6.f)};
  config.auto_gain_control = options.auto_gain_control;
  config.echo_cancellation = options.echo_cancellation.value_or(true);
  if (options.noise_suppression) config.noise_suppression_level = level;
  return node.canceller->set_processing(config);
}

}  // namespace

void register_echo_canceller_node_type(binding::Registry& registry) {
  registry.add_class_type<EchoCancellerNode>("EchoCancellerNode");
}

void register_echo_canceller_node_methods(binding::Registry& registry) {
  registry.add_class_members<EchoCancellerNode>({
      binding::constructor<&construct>(),
      binding::getter<&frame_samples>("frameSamples"),
      binding::method<&handle_render>("handleRender"),
      binding::getter<&implementation>("implementation"),
      binding::getter<&metrics>("metrics"),
      binding::method<&process_capture>("processCapture"),
      binding::method<&set_processing>("setProcessing"),
  });
}

}  // namespace sonalith::node_api
