// GateNode: the gate's decision on levels the caller measured, without any audio.
#include <memory>

#include "binding/callbacks.h"
#include "gate/gate_decision.h"

namespace sonalith::node_api {
namespace {

// The native object behind a GateNode: its decision state only (no gain, no audio).
struct GateNodeState {
  GateDecisionState decision;
};

// The decision state after a call, as the caller sees it.
struct GateVerdictJs {
  bool open;
  bool latched;
  double floor;
};

}  // namespace
}  // namespace sonalith::node_api

namespace sonalith::binding {

template <>
struct ToJs<node_api::GateVerdictJs> {
  static napi_status convert(napi_env env, const node_api::GateVerdictJs& v, napi_value* out) {
    return RecordWriter(env)
        .required("open", v.open)
        .required("latched", v.latched)
        .required("floor", v.floor)
        .finish(out);
  }
};

}  // namespace sonalith::binding

namespace sonalith::node_api {
namespace {

using binding::Result;

Result<std::unique_ptr<GateNodeState>> construct() { return std::make_unique<GateNodeState>(); }

GateVerdictJs decide(GateNodeState& node, double level, double now_ms, double min_threshold,
                     double hold_ms, double strength_db) {
  node.decision =
      decide_gate(node.decision, GateParams{min_threshold, hold_ms, strength_db}, level, now_ms);
  return GateVerdictJs{node.decision.open, node.decision.latched, node.decision.floor};
}

}  // namespace

void register_gate_node_type(binding::Registry& registry) {
  registry.add_class_type<GateNodeState>("GateNode");
}

void register_gate_node_methods(binding::Registry& registry) {
  registry.add_class_members<GateNodeState>({
      binding::constructor<&construct>(),
      binding::method<&decide>("decide"),
  });
}

}  // namespace sonalith::node_api
