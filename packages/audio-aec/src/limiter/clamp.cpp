#include "limiter/clamp.h"

#include <cstdint>
#include <cstring>

namespace sonalith {
namespace {
constexpr uint32_t kMagnitudeMask = 0x7FFFFFFFu;
constexpr uint32_t kLargestFiniteBits = 0x7F7FFFFFu;
}  // namespace

void clamp_to_full_scale(float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &samples[i], sizeof bits);
    if ((bits & kMagnitudeMask) > kLargestFiniteBits) {
      samples[i] = 0.0f;
    } else if (samples[i] > 1.0f) {
      samples[i] = 1.0f;
    } else if (samples[i] < -1.0f) {
      samples[i] = -1.0f;
    }
  }
}

}  // namespace sonalith
