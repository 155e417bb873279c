#include "binding/callbacks.h"
#include "limiter/clamp.h"

namespace sonalith::node_api {
namespace {

binding::SampleVector clamp_block(binding::Float32View block) {
  binding::SampleVector out(block);
  clamp_to_full_scale(out.data(), out.size());
  return out;
}

}  // namespace

void register_clamp_to_full_scale(binding::Registry& registry) {
  binding::add_function<&clamp_block>(registry, "clampToFullScale", "clamp_to_full_scale");
}

}  // namespace sonalith::node_api
