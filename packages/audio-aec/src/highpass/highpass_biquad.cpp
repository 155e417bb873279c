#include "highpass/highpass_biquad.h"

#include <cmath>

namespace sonalith {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Twice the quality factor, used as a literal rather than sqrt(2) so that the
// coefficients match the established tuning bit for bit.
constexpr double kTwiceQ = 1.414;

}  // namespace

void HighpassBiquad::design(double cutoff, double rate) {
  if (rate == sample_rate && cutoff == cutoff_hz) return;
  sample_rate = rate;
  cutoff_hz = cutoff;

  const double w0 = (cutoff * kTwoPi) / rate;
  const double sin_w0 = std::sin(w0);
  const double cos_w0 = std::cos(w0);
  const double alpha = sin_w0 / kTwiceQ;
  const double a0 = alpha + 1.0;

  b0 = ((cos_w0 + 1.0) * 0.5) / a0;
  b1 = -(cos_w0 + 1.0) / a0;
  b2 = ((cos_w0 + 1.0) * 0.5) / a0;
  a1 = (cos_w0 * -2.0) / a0;
  a2 = (1.0 - alpha) / a0;
}

void HighpassBiquad::filter(std::span<float> samples) {
  for (float& sample : samples) {
    const double x = sample;
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    sample = static_cast<float>(y);
    if (!std::isfinite(y)) {
      // A stray NaN or infinity would otherwise stay in the recursion for good and silence
      // every later sample; that sample is lost, the filter restarts from silence.
      clear();
      continue;
    }
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
}

void HighpassBiquad::clear() {
  x1 = 0.0;
  x2 = 0.0;
  y1 = 0.0;
  y2 = 0.0;
}

}  // namespace sonalith
