#pragma once
// The samples of one result: a single heap block that the new Float32Array's buffer takes over
// as it stands, so that a result costs one native allocation and no copy.
#include <cstddef>
#include <memory>
#include <span>

namespace sonalith::binding {

class SampleVector {
 public:
  SampleVector() = default;
  // `count` zeros.
  SampleVector(size_t count, float value);
  // A copy of `samples`.
  explicit SampleVector(std::span<const float> samples);

  float* data() { return samples_.get(); }
  const float* data() const { return samples_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  float* begin() { return data(); }
  float* end() { return data() + size_; }
  float& operator[](size_t i) { return samples_[i]; }
  operator std::span<float>() { return {data(), size_}; }

  // Hands the block over; it is freed with free_released().
  float* release() {
    size_ = 0;
    return samples_.release();
  }
  static void free_released(float* samples) { delete[] samples; }

 private:
  std::unique_ptr<float[]> samples_;
  size_t size_ = 0;
};

}  // namespace sonalith::binding
