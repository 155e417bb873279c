#pragma once
// One step of a linear recursive filter over a whole group of inputs, for filters whose output is
// kept only once per group (decimating low-passes): the state after the group is a fixed linear
// map of the state before it plus a fixed linear map of the group's inputs. The caller derives
// the two maps from the filter once.
#include <array>
#include <cstddef>

namespace sonalith::aec3 {

template <size_t kOrder, size_t kGroup>
struct GroupStep {
  static_assert(kGroup % 2 == 0, "the inputs are summed in pairs");
  using State = std::array<float, kOrder>;

  // state_from_state[c][r]: state r after the group for a unit state c before it, no input.
  std::array<State, kOrder> state_from_state{};
  // state_from_input[k][r]: state r after the group for a unit input k, from a zero state.
  std::array<State, kGroup> state_from_input{};

  void Advance(const float* group, State& state) const {
    // The inputs' share does not depend on the state, so it is summed apart (in two halves):
    // only the state's share waits for the previous group.
    State drive_even{}, drive_odd{};
    for (size_t k = 0; k < kGroup; k += 2) {
      for (size_t r = 0; r < kOrder; ++r) {
        drive_even[r] += state_from_input[k][r] * group[k];
        drive_odd[r] += state_from_input[k + 1][r] * group[k + 1];
      }
    }
    State next{};
    for (size_t c = 0; c < kOrder; ++c) {
      for (size_t r = 0; r < kOrder; ++r) next[r] += state_from_state[c][r] * state[c];
    }
    for (size_t r = 0; r < kOrder; ++r) state[r] = next[r] + (drive_even[r] + drive_odd[r]);
  }
};

}  // namespace sonalith::aec3
