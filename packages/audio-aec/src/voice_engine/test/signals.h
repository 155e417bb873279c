// Test signals and measurements for the shifter's tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace sonalith::voice::testing {

constexpr double kSampleRate = 48000.0;

inline std::vector<float> sine(double hz, size_t count, float amplitude = 0.5f) {
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    out[n] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / kSampleRate));
  }
  return out;
}

inline std::vector<float> noise(size_t count, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> out(count);
  for (float& v : out) v = dist(rng);
  return out;
}

// Fundamental of a steady tone from its upward zero crossings, interpolated between samples.
inline double zero_crossing_frequency(const float* samples, size_t count) {
  double first = -1.0;
  double last = -1.0;
  size_t crossings = 0;
  for (size_t n = 1; n < count; ++n) {
    if (samples[n - 1] < 0.0f && samples[n] >= 0.0f) {
      const double at = static_cast<double>(n - 1) + samples[n - 1] / (samples[n - 1] - samples[n]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return static_cast<double>(crossings - 1) * kSampleRate / (last - first);
}

// Fundamental of a steady periodic signal: the shortest lag whose normalised autocorrelation
// comes close to the best one, refined by a parabola. Looks between 50 Hz and 2 kHz.
inline double autocorrelation_frequency(const float* samples, size_t count) {
  const size_t min_lag = static_cast<size_t>(kSampleRate / 2000.0);
  const size_t max_lag = static_cast<size_t>(kSampleRate / 50.0);
  if (count <= 2 * max_lag) return 0.0;
  const size_t span = count - max_lag - 1;
  std::vector<double> score(max_lag + 2, 0.0);
  for (size_t lag = min_lag - 1; lag <= max_lag + 1; ++lag) {
    double cross = 0.0;
    double energy_a = 0.0;
    double energy_b = 0.0;
    for (size_t n = 0; n < span; ++n) {
      cross += static_cast<double>(samples[n]) * samples[n + lag];
      energy_a += static_cast<double>(samples[n]) * samples[n];
      energy_b += static_cast<double>(samples[n + lag]) * samples[n + lag];
    }
    score[lag] = cross / std::sqrt(energy_a * energy_b + 1e-30);
  }
  double best = 0.0;
  for (size_t lag = min_lag; lag <= max_lag; ++lag) best = std::max(best, score[lag]);
  for (size_t lag = min_lag; lag <= max_lag; ++lag) {
    if (score[lag] >= 0.9 * best && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1]) {
      const double a = score[lag - 1];
      const double b = score[lag];
      const double c = score[lag + 1];
      const double curvature = a - 2.0 * b + c;
      const double offset = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
      return kSampleRate / (static_cast<double>(lag) + offset);
    }
  }
  return 0.0;
}

}  // namespace sonalith::voice::testing
