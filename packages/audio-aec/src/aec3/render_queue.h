#pragma once

#include <array>
#include <span>
#include <vector>

#include "aec3_constants.h"

namespace sonalith::aec3 {

// Far-end frames handed in but not yet paired with a capture frame. Each capture frame takes
// the oldest one; when none is waiting it takes silence, and when the far end runs ahead by
// more than the capacity the oldest frames are dropped, so that render and capture stay in
// step however the caller interleaves them.
class RenderQueue {
 public:
  static constexpr size_t kCapacityFrames = 50;

  RenderQueue();

  void Push(std::span<const float> frame);
  // The frame for the next capture frame: valid until the next Push or Pop.
  const float* Pop();

 private:
  std::vector<float> frames_;  // kCapacityFrames x kFrameSize
  std::array<float, kFrameSize> silence_{};
  size_t read_ = 0;
  size_t size_ = 0;
};

}  // namespace sonalith::aec3
