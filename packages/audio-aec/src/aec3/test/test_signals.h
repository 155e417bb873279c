#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "fft_data.h"

namespace sonalith::aec3::testing {

// A spectrum holding v in every bin.
inline Spectrum Filled(float v) {
  Spectrum s;
  s.fill(v);
  return s;
}

// Deterministic white noise in [-amplitude, amplitude].
inline std::vector<float> WhiteNoise(size_t n, float amplitude, uint32_t seed) {
  std::vector<float> out(n);
  for (auto& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * (static_cast<float>(seed >> 8) / 8388608.f - 1.f);
  }
  return out;
}

// y = x convolved with h, delayed by `delay` samples.
inline std::vector<float> Echo(const std::vector<float>& x, const std::vector<float>& h,
                               size_t delay) {
  std::vector<float> y(x.size(), 0.f);
  for (size_t n = delay; n < x.size(); ++n) {
    float acc = 0.f;
    for (size_t j = 0; j < h.size() && j <= n - delay; ++j) acc += h[j] * x[n - delay - j];
    y[n] = acc;
  }
  return y;
}

inline double PowerDb(const float* x, size_t n) {
  double e = 0.0;
  for (size_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
  return 10.0 * std::log10(e / static_cast<double>(n) + 1e-20);
}

}  // namespace sonalith::aec3::testing
