#include "limiter/peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonalith {
namespace {

// A NaN ceiling names no level at all: limit at full scale, the library's own bound.
constexpr double kFullScaleCeiling = 1.0;

// The ceiling as the arithmetic below can hold it: 0 (from -Infinity dB, or a level too low to
// represent) mutes, see process(); +Infinity becomes the largest finite ceiling, which no finite
// sample reaches.
double bounded_ceiling(double ceiling_db) {
  if (std::isnan(ceiling_db)) return kFullScaleCeiling;
  const double ceiling = std::pow(10.0, ceiling_db / 20.0);
  if (ceiling > std::numeric_limits<double>::max()) return std::numeric_limits<double>::max();
  return ceiling;
}

// A negative time constant would make the release coefficient exceed 1 and the gain diverge;
// it counts as 0 (instant release), and so does NaN.
double bounded_release_ms(double release_ms) { return release_ms > 0.0 ? release_ms : 0.0; }

}  // namespace

PeakLimiter::PeakLimiter(double ceiling_db, double release_ms)
    : ceiling_(bounded_ceiling(ceiling_db)), release_ms_(bounded_release_ms(release_ms)) {}

void PeakLimiter::process(float* samples, size_t count, double sample_rate) {
  // Exact comparison on purpose: NaN never equals the stored rate, so it always recomputes.
  if (sample_rate != sample_rate_) {
    sample_rate_ = sample_rate;
    release_coef_ = std::exp(-1.0 / (sample_rate * (release_ms_ / 1000.0)));
    // A negative or NaN rate gives a coefficient outside [0, 1], which would drive the gain
    // away from unity for ever: release instantly instead.
    if (!(release_coef_ <= 1.0)) release_coef_ = 0.0;
  }
  if (ceiling_ == 0.0) {
    // With a ceiling of 0 every target is 0 and equals the gain, so `target < gain` fails and
    // the release step would let every other sample through: a zero ceiling is silence.
    gain_ = 0.0;
    std::fill(samples, samples + count, 0.0f);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const double x = samples[i];
    const double magnitude = samples[i] < 0.0f ? -x : x;
    if (std::isinf(magnitude)) {
      // An infinite sample says nothing about the level that follows: it must not pull the gain
      // to 0 for a whole release. Like a NaN it releases, and it leaves on the ceiling.
      gain_ = gain_ + (1.0 - release_coef_) * (1.0 - gain_);
      samples[i] = static_cast<float>(std::copysign(ceiling_, x));
      continue;
    }
    // A NaN magnitude fails the comparison and leaves the target at unity.
    const double target = magnitude > ceiling_ ? ceiling_ / magnitude : 1.0;
    if (target < gain_) {
      gain_ = target;
    } else {
      gain_ = gain_ + (1.0 - release_coef_) * (1.0 - gain_);
    }
    samples[i] = static_cast<float>(gain_ * x);
  }
}

}  // namespace sonalith
