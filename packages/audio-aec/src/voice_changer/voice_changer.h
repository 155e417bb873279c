// Block adapter of the voice changer: runs each block through its own engine shifter and
// cross-fades from the unprocessed to the processed signal over the engine's latency after
// every switch-on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "voice_engine/voice_engine.h"

namespace sonalith {

class VoiceChanger {
 public:
  // Creates this changer's shifter, configures and resets it and measures its latency.
  static VoiceChanger create();

  // At every switch-on: resets the shifter and restarts the cross-fade.
  void start();

  // Pitch and formant shift in semitones, already limited by the caller.
  void set_params(float pitch_semitones, float formant_semitones);

  // Replaces the n samples of block with the cross-faded engine output.
  void process(float* block, size_t n);

  uint64_t fade_len() const { return fade_len_; }
  uint64_t fade_pos() const { return fade_pos_; }
  // Current length of the dry and wet buffers (they grow, never shrink).
  size_t buffer_samples() const { return dry_.size(); }

 private:
  struct ShifterDeleter {
    void operator()(vc_shifter* shifter) const { vc_destroy(shifter); }
  };
  using Shifter = std::unique_ptr<vc_shifter, ShifterDeleter>;

  VoiceChanger(Shifter shifter, uint64_t fade_len) : shifter_(std::move(shifter)), fade_len_(fade_len) {}

  Shifter shifter_;
  std::vector<float> dry_;
  std::vector<float> wet_;
  uint64_t fade_len_ = 0;
  uint64_t fade_pos_ = 0;
};

}  // namespace sonalith
