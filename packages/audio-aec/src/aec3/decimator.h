#pragma once

#include <array>
#include <cstddef>

#include "biquad_cascade.h"
#include "group_step.h"

namespace sonalith::aec3 {

// Low-pass filters and keeps every kFactor-th sample, so that the delay search runs on a
// 3 kHz signal. Render and capture use identical decimators, so their phase responses cancel
// in the delay estimate.
//
// The low-pass is a fourth-order IIR cascade, but only one output in kFactor is kept: the
// cascade runs in state-space form a whole group of kFactor inputs at a time (the state after
// the group is a fixed linear map of the state before it and of the group's inputs), which
// gives the same outputs up to rounding at a fraction of the per-sample recursion's cost.
class Decimator {
 public:
  static constexpr size_t kFactor = 16;

  Decimator();

  // Takes n input samples (a multiple of kFactor) and writes n / kFactor samples.
  void Decimate(const float* in, size_t n, float* out);

 private:
  static constexpr size_t kSections = 2;
  static constexpr size_t kOrder = 2 * kSections;
  using GroupStep = aec3::GroupStep<kOrder, kFactor>;
  using State = GroupStep::State;

  void DeriveGroupStep(const std::array<BiquadCoefficients, kSections>& sections);

  // Kept output: output_from_state_ . state + output_from_input_ * first input of the group.
  State output_from_state_{};
  float output_from_input_ = 0.f;
  GroupStep group_step_;
  State state_{};
};

}  // namespace sonalith::aec3
