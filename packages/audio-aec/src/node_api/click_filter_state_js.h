#pragma once
// ClickFilterStateJs: the click suppressor's display state, as TransientNode.state() and
// SendChainNode.clickFilterState() return it.
#include <string>

#include "binding/to_js.h"
#include "transient/transient_filter.h"

namespace sonalith::node_api {

struct ClickFilterStateJs {
  ClickFilterStateReport report;
};

}  // namespace sonalith::node_api

namespace sonalith::binding {

template <>
struct ToJs<node_api::ClickFilterStateJs> {
  static napi_status convert(napi_env env, const node_api::ClickFilterStateJs& v, napi_value* out) {
    return RecordWriter(env)
        .required("level", std::string(v.report.level))
        .required("ducked", v.report.ducked)
        .required("aborted", v.report.aborted)
        .required("ducking", v.report.ducking)
        .required("lastDepthDb", v.report.last_depth_db)
        .required("latencyMs", v.report.latency_ms)
        .finish(out);
  }
};

}  // namespace sonalith::binding
