#include "decimator.h"

#include <cassert>

#include "aec3_constants.h"

namespace sonalith::aec3 {
namespace {

// Fourth-order Butterworth low-pass well below the decimated Nyquist frequency of 1.5 kHz.
constexpr double kCutoffHz = 1200.0;
constexpr double kButterworthQ1 = 0.54119610;
constexpr double kButterworthQ2 = 1.30656296;

}  // namespace

Decimator::Decimator()
    : low_pass_({BiquadDesign::LowPass(kCutoffHz, kSampleRateHz, kButterworthQ1),
                 BiquadDesign::LowPass(kCutoffHz, kSampleRateHz, kButterworthQ2)}) {}

void Decimator::Decimate(const float* in, size_t n, float* out) {
  assert(n % kFactor == 0 && n <= sizeof(filtered_) / sizeof(float));
  low_pass_.Process(in, filtered_, n);
  for (size_t i = 0, j = 0; i < n; i += kFactor, ++j) out[j] = filtered_[i];
}

}  // namespace sonalith::aec3
