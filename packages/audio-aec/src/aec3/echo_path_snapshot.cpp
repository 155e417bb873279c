#include "echo_path_snapshot.h"

namespace sonalith::aec3 {
namespace {

// A copy is renewed at most every 160 ms: often enough to follow the path as it drifts.
constexpr int kRefreshBlocks = 32;
// The live filter must explain at least this much of its long-run share when copied: a copy
// taken where it explained less (a talker's first syllables, a far end's change) is a poor
// model of the path.
constexpr float kFreshShare = 0.8f;
// A copy that explained less of the echo than this tells a talker from echo too poorly to use.
constexpr float kUsableShare = 0.3f;
// The copy explains share s of the echo E; with a talker T added it explains s E / (E + T) of
// the capture. Below half of s, the capture holds more than the echo: T > E, however much of the
// echo the filter models.
constexpr float kTalkerShareDrop = 0.5f;
// The copy's reading follows the capture within two blocks: the talk's end must show at once.
constexpr float kCopySmoothing = 0.5f;
constexpr float kLiveSmoothing = 0.3f;

}  // namespace

EchoPathSnapshot::EchoPathSnapshot(size_t num_partitions) : copy_(num_partitions) {}

void EchoPathSnapshot::Update(const AlignedRenderBuffer& render, const float* capture,
                              float capture_energy, float live_error_energy,
                              const AdaptiveFirFilter& live, float explained_share,
                              bool may_refresh, const RealFft& fft) {
  if (has_copy_) {
    copy_.Filter(render, echo_);
    fft.Inverse(echo_, time_);
    float error_energy = 0.f;
    for (size_t i = 0; i < kBlockSize; ++i) {
      const float e = capture[i] - time_[kBlockSize + i];
      error_energy += e * e;
    }
    capture_energy_ += kCopySmoothing * (capture_energy - capture_energy_);
    copy_error_energy_ += kCopySmoothing * (error_energy - copy_error_energy_);
  }
  live_capture_energy_ += kLiveSmoothing * (capture_energy - live_capture_energy_);
  live_error_energy_ += kLiveSmoothing * (live_error_energy - live_error_energy_);

  ++blocks_since_taken_;
  const float live_share =
      live_capture_energy_ > 0.f ? 1.f - live_error_energy_ / live_capture_energy_ : 0.f;
  if (may_refresh && blocks_since_taken_ >= kRefreshBlocks &&
      live_share >= kFreshShare * explained_share) {
    copy_.CopyFrom(live);
    // The copy is the live filter now: it starts from the live filter's reading.
    capture_energy_ = live_capture_energy_;
    copy_error_energy_ = live_error_energy_;
    has_copy_ = true;
    share_when_taken_ = explained_share;
    blocks_since_taken_ = 0;
  }
}

void EchoPathSnapshot::ShiftForDelayChange(int delay_change_blocks) {
  copy_.ShiftForDelayChange(delay_change_blocks);
}

bool EchoPathSnapshot::LeavesMoreThanEcho() const {
  if (!has_copy_ || share_when_taken_ < kUsableShare) return false;
  const float share = capture_energy_ > 0.f ? 1.f - copy_error_energy_ / capture_energy_ : 0.f;
  return share < kTalkerShareDrop * share_when_taken_;
}

}  // namespace sonalith::aec3
