#include "binding/sample_vector.h"

#include <algorithm>
#include <new>

#include "binding/node_api_table.h"

namespace sonalith::binding {
namespace {

// The environment of the call from JavaScript this thread is in, if any.
thread_local napi_env t_result_env = nullptr;

// The engine ends the process when it cannot allocate an ArrayBuffer, where a failed heap
// allocation is an exception the binding turns into an error. Results larger than any audio
// block the host sends (a second at 48 kHz is 188 KB) are therefore allocated on the heap and
// handed over as external buffers.
constexpr size_t kLargestDirectResultBytes = 1 << 20;

}  // namespace

ResultEnvironment::ResultEnvironment(napi_env env) : previous_(t_result_env) { t_result_env = env; }

ResultEnvironment::~ResultEnvironment() { t_result_env = previous_; }

void SampleVector::allocate(size_t count) {
  size_ = count;
  if (count == 0) return;
  if (t_result_env != nullptr && count <= kLargestDirectResultBytes / sizeof(float)) {
    void* storage = nullptr;
    if (NAPI(napi_create_arraybuffer)(t_result_env, count * sizeof(float), &storage, &array_buffer_) != napi_ok) {
      throw std::bad_alloc();
    }
    data_ = static_cast<float*>(storage);
    return;
  }
  heap_.reset(new float[count]);
  data_ = heap_.get();
}

SampleVector::SampleVector(size_t count, float value) {
  allocate(count);
  std::fill_n(data_, count, value);
}

SampleVector::SampleVector(std::span<const float> samples) {
  allocate(samples.size());
  std::copy(samples.begin(), samples.end(), data_);
}

}  // namespace sonalith::binding
