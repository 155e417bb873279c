#include "decimator.h"

#include <cassert>

#include "aec3_constants.h"

namespace sonalith::aec3 {
namespace {

// Fourth-order Butterworth low-pass well below the decimated Nyquist frequency of 1.5 kHz.
constexpr double kCutoffHz = 1200.0;
constexpr double kButterworthQ1 = 0.54119610;
constexpr double kButterworthQ2 = 1.30656296;

// The cascade in transposed direct form II, in double: the state holds (z1, z2) per section.
template <size_t kSections>
struct ExactCascade {
  static constexpr size_t kOrder = 2 * kSections;
  std::array<BiquadCoefficients, kSections> sections;
  std::array<double, kOrder> state{};

  double Step(double x) {
    for (size_t s = 0; s < kSections; ++s) {
      const BiquadCoefficients& c = sections[s];
      double& z1 = state[2 * s];
      double& z2 = state[2 * s + 1];
      const double y = c.b0 * x + z1;
      z1 = c.b1 * x - c.a1 * y + z2;
      z2 = c.b2 * x - c.a2 * y;
      x = y;
    }
    return x;
  }
};

}  // namespace

Decimator::Decimator() {
  DeriveGroupStep({BiquadDesign::LowPass(kCutoffHz, kSampleRateHz, kButterworthQ1),
                   BiquadDesign::LowPass(kCutoffHz, kSampleRateHz, kButterworthQ2)});
}

// Every entry of the group maps is the response of the exact cascade to one unit state or one
// unit input, run for a group of samples in double.
void Decimator::DeriveGroupStep(const std::array<BiquadCoefficients, kSections>& sections) {
  using Cascade = ExactCascade<kSections>;
  auto run_group = [&](Cascade& cascade, size_t impulse_at, float& first_output) {
    for (size_t k = 0; k < kFactor; ++k) {
      const double y = cascade.Step(k == impulse_at ? 1.0 : 0.0);
      if (k == 0) first_output = static_cast<float>(y);
    }
  };
  for (size_t c = 0; c < kOrder; ++c) {
    Cascade cascade{sections};
    cascade.state[c] = 1.0;
    run_group(cascade, kFactor, output_from_state_[c]);
    for (size_t r = 0; r < kOrder; ++r) {
      group_step_.state_from_state[c][r] = static_cast<float>(cascade.state[r]);
    }
  }
  for (size_t k = 0; k < kFactor; ++k) {
    Cascade cascade{sections};
    float first = 0.f;
    run_group(cascade, k, first);
    if (k == 0) output_from_input_ = first;
    for (size_t r = 0; r < kOrder; ++r) {
      group_step_.state_from_input[k][r] = static_cast<float>(cascade.state[r]);
    }
  }
}

void Decimator::Decimate(const float* in, size_t n, float* out) {
  assert(n % kFactor == 0);
  State s = state_;
  for (size_t i = 0, j = 0; i < n; i += kFactor, ++j) {
    const float* group = in + i;
    float y = output_from_input_ * group[0];
    for (size_t c = 0; c < kOrder; ++c) y += output_from_state_[c] * s[c];
    out[j] = y;
    group_step_.Advance(group, s);
  }
  state_ = s;
}

}  // namespace sonalith::aec3
