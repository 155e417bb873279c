// TransientNode: the JavaScript face of the click suppressor on its own.
#include <cstdint>
#include <optional>
#include <string>

#include "binding/callbacks.h"
#include "click_filter_state_js.h"
#include "transient/transient_filter.h"

namespace sonalith::node_api {
namespace {

using binding::Float32View;
using binding::Result;
using binding::SampleVector;

// A mode of 4 or more is taken as 0 (off) by the filter itself.
Result<std::unique_ptr<TransientFilter>> construct(uint32_t mode, double sample_rate) {
  auto filter = std::make_unique<TransientFilter>();
  filter->configure(mode, sample_rate);
  return filter;
}

SampleVector process(TransientFilter& filter, Float32View block) {
  SampleVector out(block);
  filter.process(out);
  return out;
}

std::optional<ClickFilterStateJs> state(TransientFilter& filter) {
  if (auto report = report_click_filter_state(filter)) return ClickFilterStateJs{*report};
  return std::nullopt;
}

}  // namespace

void register_transient_node_type(binding::Registry& registry) {
  registry.add_class_type<TransientFilter>("TransientNode");
}

void register_transient_node_methods(binding::Registry& registry) {
  registry.add_class_members<TransientFilter>({
      binding::constructor<&construct>(),
      binding::method<&process>("process"),
      binding::method<&state>("state"),
  });
}

}  // namespace sonalith::node_api
