#include <cmath>
#include <numbers>

#include "biquad_cascade.h"

namespace sonalith::aec3 {
namespace {

struct Prewarped {
  double cos_w, alpha;
};

Prewarped Prewarp(double cutoff_hz, double rate_hz, double q) {
  double w = 2.0 * std::numbers::pi * cutoff_hz / rate_hz;
  return {std::cos(w), std::sin(w) / (2.0 * q)};
}

}  // namespace

BiquadCoefficients BiquadDesign::LowPass(double cutoff_hz, double rate_hz, double q) {
  auto [c, alpha] = Prewarp(cutoff_hz, rate_hz, q);
  double a0 = 1.0 + alpha;
  return {static_cast<float>((1.0 - c) / 2.0 / a0), static_cast<float>((1.0 - c) / a0),
          static_cast<float>((1.0 - c) / 2.0 / a0), static_cast<float>(-2.0 * c / a0),
          static_cast<float>((1.0 - alpha) / a0)};
}

BiquadCoefficients BiquadDesign::HighPass(double cutoff_hz, double rate_hz,
                                                      double q) {
  auto [c, alpha] = Prewarp(cutoff_hz, rate_hz, q);
  double a0 = 1.0 + alpha;
  return {static_cast<float>((1.0 + c) / 2.0 / a0), static_cast<float>(-(1.0 + c) / a0),
          static_cast<float>((1.0 + c) / 2.0 / a0), static_cast<float>(-2.0 * c / a0),
          static_cast<float>((1.0 - alpha) / a0)};
}

}  // namespace sonalith::aec3
