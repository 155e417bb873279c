// PeakLimiterNode: the JavaScript face of the peak limiter.
#include "binding/callbacks.h"
#include "limiter/peak_limiter.h"

namespace sonalith::node_api {
namespace {

using binding::Float32View;
using binding::Result;
using binding::SampleVector;

Result<std::unique_ptr<PeakLimiter>> construct(double ceiling_db, double release_ms) {
  return std::make_unique<PeakLimiter>(ceiling_db, release_ms);
}

SampleVector process(PeakLimiter& limiter, Float32View block, double sample_rate) {
  SampleVector out(block);
  limiter.process(out.data(), out.size(), sample_rate);
  return out;
}

void reset(PeakLimiter& limiter) { limiter.reset(); }

}  // namespace

void register_peak_limiter_node_type(binding::Registry& registry) {
  registry.add_class_type<PeakLimiter>("PeakLimiterNode");
}

void register_peak_limiter_node_methods(binding::Registry& registry) {
  registry.add_class_members<PeakLimiter>({
      binding::constructor<&construct>(),
      binding::method<&process>("process"),
      binding::method<&reset>("reset"),
  });
}

}  // namespace sonalith::node_api
