#include "binding/to_js.h"

#include <cstring>

namespace sonalith::binding {
namespace {

void free_samples(napi_env, void*, void* hint) { delete static_cast<SampleVector*>(hint); }

napi_status copy_samples(napi_env env, const SampleVector& samples, napi_value* out) {
  void* data = nullptr;
  napi_value buffer = nullptr;
  size_t bytes = samples.size() * sizeof(float);
  napi_status status = NAPI(napi_create_arraybuffer)(env, bytes, &data, &buffer);
  if (status != napi_ok) return status;
  if (bytes > 0) std::memcpy(data, samples.data(), bytes);
  return NAPI(napi_create_typedarray)(env, napi_float32_array, samples.size(), buffer, 0, out);
}

}  // namespace

napi_status samples_to_js(napi_env env, SampleVector&& samples, napi_value* out) {
  if (samples.empty()) return copy_samples(env, samples, out);
  auto* owned = new SampleVector(std::move(samples));
  napi_value buffer = nullptr;
  napi_status status = NAPI(napi_create_external_arraybuffer)(
      env, owned->data(), owned->size() * sizeof(float), free_samples, owned, &buffer);
  if (status == napi_ok) {
    return NAPI(napi_create_typedarray)(env, napi_float32_array, owned->size(), buffer, 0, out);
  }
  // Hosts that refuse external buffers get a copy instead.
  SampleVector copy = std::move(*owned);
  delete owned;
  if (status != napi_no_external_buffers_allowed) return status;
  return copy_samples(env, copy, out);
}

napi_status RecordWriter::finish(napi_value* out) {
  if (status_ != napi_ok) return status_;
  napi_value object = nullptr;
  napi_status status = NAPI(napi_create_object)(env_, &object);
  if (status != napi_ok) return status;
  if (!required_.empty()) {
    status = NAPI(napi_define_properties)(env_, object, required_.size(), required_.data());
    if (status != napi_ok) return status;
  }
  for (const Field& field : optional_) {
    status = NAPI(napi_set_named_property)(env_, object, field.key, field.value);
    if (status != napi_ok) return status;
  }
  *out = object;
  return napi_ok;
}

}  // namespace sonalith::binding
