#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace sonalith::aec3 {

// The room's reverberation decay, read where the room shows it plainly: in the capture just
// after the far end stops. Once the render has been on for a while and then drops away, the
// echo that is left is the room ringing out, and its level in dB falls on a straight line. A
// near end talking over it, or the render coming back, leaves no such line and gives no
// reading. The adaptive filter's own profile gives a decay too, but it spans only the filter's
// length, its last partition takes up the echo beyond it, and in double talk the talker's
// misadaptation flattens it: it reads long.
class FreeDecayEstimator {
 public:
  // render_active: the aligned render is above the activity limit; render_power: its power.
  // The far end counts as stopped where it falls silent or 25 dB under its level while it
  // talked. capture_power and noise_power: the block's capture power and the noise floor's,
  // summed over the bins alike. Returns true when this block completes a reading.
  bool Update(bool render_active, float render_power, float capture_power, float noise_power);

  // The decay per block (power), averaged over the readings so far; none before the first.
  std::optional<float> decay() const { return decay_; }

  // Blocks of render the path must have heard before an offset counts, the blocks after it
  // that a reading looks at, and the first of those it skips: the render fades out over them,
  // which steepens the capture's decay beyond the room's.
  static constexpr int kMinRenderBlocks = 10;
  static constexpr size_t kWindowBlocks = 11;
  static constexpr size_t kSkippedBlocks = 2;

 private:
  std::optional<float> Fit() const;

  float render_level_ = 0.f;
  int render_blocks_ = 0;
  bool collecting_ = false;
  size_t collected_ = 0;
  // Capture level in dB of each block after the offset, while it stands clear of the noise.
  std::array<float, kWindowBlocks> level_db_{};
  size_t above_noise_ = 0;
  std::optional<float> decay_;
};

}  // namespace sonalith::aec3
