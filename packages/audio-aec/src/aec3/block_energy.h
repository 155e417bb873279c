#pragma once

#include <cstddef>
#include <numeric>

namespace sonalith::aec3 {

// The sum of the squares of n samples.
inline float Energy(const float* x, size_t n) { return std::inner_product(x, x + n, x, 0.f); }

}  // namespace sonalith::aec3
