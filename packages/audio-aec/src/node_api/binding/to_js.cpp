#include "binding/to_js.h"

#include <cstring>

namespace sonalith::binding {
namespace {

void free_samples(napi_env, void* data, void*) { SampleVector::free_released(static_cast<float*>(data)); }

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
  if (napi_value buffer = samples.array_buffer()) {
    return NAPI(napi_create_typedarray)(env, napi_float32_array, samples.size(), buffer, 0, out);
  }
  if (samples.empty()) return copy_samples(env, samples, out);
  const size_t count = samples.size();
  napi_value buffer = nullptr;
  napi_status status = NAPI(napi_create_external_arraybuffer)(env, samples.data(), count * sizeof(float),
                                                              free_samples, nullptr, &buffer);
  if (status == napi_ok) {
    samples.release_heap();
    return NAPI(napi_create_typedarray)(env, napi_float32_array, count, buffer, 0, out);
  }
  // Hosts that refuse external buffers get a copy instead.
  if (status != napi_no_external_buffers_allowed) return status;
  return copy_samples(env, samples, out);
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
