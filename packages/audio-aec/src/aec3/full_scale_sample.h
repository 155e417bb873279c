#pragma once

#include <algorithm>
#include <cmath>

namespace sonalith::aec3 {

// A capture or render sample as a converter could deliver it: within full scale, and silence
// in place of a NaN or an infinity. A single stray value from a caller would otherwise reach the
// filters' and estimators' running sums, which would stay non-finite, or far off, for the rest
// of the call.
inline float FullScaleSample(float x) { return std::isfinite(x) ? std::clamp(x, -1.f, 1.f) : 0.f; }

}  // namespace sonalith::aec3
