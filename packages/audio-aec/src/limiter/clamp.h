#pragma once
// The last safeguard before audio leaves: non-finite samples become 0, the rest are clipped
// to full scale [-1, 1]. -0.0 and values inside the range pass untouched.
#include <cstddef>

namespace sonalith {

void clamp_to_full_scale(float* samples, size_t count);

}  // namespace sonalith
