// DenoiseNode: the JavaScript face of one noise suppressor with its own history.
#include "binding/callbacks.h"
#include "denoise/denoise.h"

namespace sonalith::binding {

// The suppressor's recurrent state lives outside the object.
template <>
struct NativeFootprint<Denoise> {
  static size_t bytes(const Denoise&) { return Denoise::footprint_bytes(); }
};

}  // namespace sonalith::binding

namespace sonalith::node_api {
namespace {

using binding::Float32View;
using binding::Result;
using binding::SampleVector;

Result<std::unique_ptr<Denoise>> construct() { return std::make_unique<Denoise>(); }

SampleVector process(Denoise& denoise, Float32View block) {
  SampleVector out(block);
  denoise.process(out);
  return out;
}

}  // namespace

void register_denoise_node_type(binding::Registry& registry) {
  registry.add_class_type<Denoise>("DenoiseNode");
}

void register_denoise_node_methods(binding::Registry& registry) {
  registry.add_class_members<Denoise>({
      binding::constructor<&construct>(),
      binding::method<&process>("process"),
  });
}

}  // namespace sonalith::node_api
