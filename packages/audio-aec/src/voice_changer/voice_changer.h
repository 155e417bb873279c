// Block adapter of the voice changer: runs each block through the shared engine and
// cross-fades from the unprocessed to the processed signal over the engine's latency after
// every switch-on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// vc_set_params and the rest of the engine, which the send chain calls directly.
#include "audio-aec/voice_changer/voice_changer.h"

namespace sonalith {

class VoiceChanger {
 public:
  // Configures and resets the shared engine and measures its latency.
  static VoiceChanger create();

  // At every switch-on: resets the shared engine and restarts the cross-fade.
  void start();

  // Replaces the n samples of block with the cross-faded engine output.
  void process(float* block, size_t n);

  uint64_t fade_len() const { return fade_len_; }
  uint64_t fade_pos() const { return fade_pos_; }
  // Current length of the dry and wet buffers (they grow, never shrink).
  size_t buffer_samples() const { return dry_.size(); }

 private:
  explicit VoiceChanger(uint64_t fade_len) : fade_len_(fade_len) {}

  std::vector<float> dry_;
  std::vector<float> wet_;
  uint64_t fade_len_ = 0;
  uint64_t fade_pos_ = 0;
};

}  // namespace sonalith
