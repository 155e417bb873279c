#include "render_queue.h"

#include <algorithm>

namespace sonalith::aec3 {

RenderQueue::RenderQueue() : frames_(kCapacityFrames * kFrameSize, 0.f) {}

void RenderQueue::Push(std::span<const float> frame) {
  if (size_ == kCapacityFrames) {
    read_ = (read_ + 1) % kCapacityFrames;
    --size_;
  }
  size_t slot = (read_ + size_) % kCapacityFrames;
  std::copy(frame.begin(), frame.end(), frames_.begin() + slot * kFrameSize);
  ++size_;
}

const float* RenderQueue::Pop() {
  if (size_ == 0) return silence_.data();
  const float* frame = frames_.data() + read_ * kFrameSize;
  read_ = (read_ + 1) % kCapacityFrames;
  --size_;
  return frame;
}

}  // namespace sonalith::aec3
