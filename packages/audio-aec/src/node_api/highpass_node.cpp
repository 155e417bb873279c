// HighpassNode: the JavaScript face of one high-pass section, designed once at construction.
#include "binding/callbacks.h"
#include "highpass/highpass_biquad.h"

namespace sonalith::node_api {
namespace {

using binding::Float32View;
using binding::Result;
using binding::SampleVector;

Result<std::unique_ptr<HighpassBiquad>> construct(double cutoff_hz, double sample_rate) {
  auto section = std::make_unique<HighpassBiquad>();
  section->design(cutoff_hz, sample_rate);
  return section;
}

SampleVector process(HighpassBiquad& section, Float32View block) {
  SampleVector out(block);
  section.filter(out);
  return out;
}

void reset(HighpassBiquad& section) { section.clear(); }

}  // namespace

void register_highpass_node_type(binding::Registry& registry) {
  registry.add_class_type<HighpassBiquad>("HighpassNode");
}

void register_highpass_node_methods(binding::Registry& registry) {
  registry.add_class_members<HighpassBiquad>({
      binding::constructor<&construct>(),
      binding::method<&process>("process"),
      binding::method<&reset>("reset"),
  });
}

}  // namespace sonalith::node_api
