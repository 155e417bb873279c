#pragma once
// The samples of one result, in a single allocation. Made during a call from JavaScript, the
// storage of a block of audio size is the new ArrayBuffer itself, so that the result costs one
// allocation and no copy and the Float32Array is made straight over it; anything larger, or made
// outside a call (native tests), is a heap block that the Float32Array's buffer takes over.
#include <node_api.h>

#include <cstddef>
#include <memory>
#include <span>

namespace sonalith::binding {

// Marks the calling thread as inside a call from JavaScript on `env` for the scope's lifetime.
class ResultEnvironment {
 public:
  explicit ResultEnvironment(napi_env env);
  ~ResultEnvironment();
  ResultEnvironment(const ResultEnvironment&) = delete;
  ResultEnvironment& operator=(const ResultEnvironment&) = delete;

 private:
  napi_env previous_;
};

class SampleVector {
 public:
  SampleVector() = default;
  // `count` samples of `value`. Throws std::bad_alloc when the storage cannot be had.
  SampleVector(size_t count, float value);
  // A copy of `samples`. Throws std::bad_alloc when the storage cannot be had.
  explicit SampleVector(std::span<const float> samples);

  float* data() { return data_; }
  const float* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  float* begin() { return data_; }
  float* end() { return data_ + size_; }
  float& operator[](size_t i) { return data_[i]; }
  operator std::span<float>() { return {data_, size_}; }

  // The ArrayBuffer holding the samples, when they were made during a call from JavaScript.
  napi_value array_buffer() const { return array_buffer_; }

  // Hands a heap block over; it is freed with free_released().
  float* release_heap() {
    data_ = nullptr;
    size_ = 0;
    return heap_.release();
  }
  static void free_released(float* samples) { delete[] samples; }

 private:
  void allocate(size_t count);

  float* data_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<float[]> heap_;
  napi_value array_buffer_ = nullptr;
};

}  // namespace sonalith::binding
