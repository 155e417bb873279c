#include "binding/sample_vector.h"

#include <algorithm>

namespace sonalith::binding {

SampleVector::SampleVector(size_t count, float value)
    : samples_(count > 0 ? new float[count] : nullptr), size_(count) {
  std::fill_n(samples_.get(), count, value);
}

SampleVector::SampleVector(std::span<const float> samples)
    : samples_(samples.empty() ? nullptr : new float[samples.size()]), size_(samples.size()) {
  std::copy(samples.begin(), samples.end(), samples_.get());
}

}  // namespace sonalith::binding
