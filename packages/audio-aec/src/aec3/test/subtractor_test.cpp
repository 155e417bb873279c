#include "subtractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

// A subtractor with its render buffer and transform, driven block by block.
struct SubtractorRig {
  explicit SubtractorRig(size_t partitions)
      : buffer(partitions, 0), subtractor(config, partitions) {}

  // One block through the given render buffer.
  const Subtractor::Output& Process(AlignedRenderBuffer& through, const float* render,
                                    const float* capture, bool render_active) {
    through.Insert(render, fft);
    fft.ForwardPadded(capture, capture_spectrum);
    subtractor.Process(through, capture, capture_spectrum, render_active, fft, out);
    return out;
  }
  const Subtractor::Output& Process(const float* render, const float* capture,
                                    bool render_active) {
    return Process(buffer, render, capture, render_active);
  }

  EchoCanceller3Config config;
  RealFft fft;
  AlignedRenderBuffer buffer;
  Subtractor subtractor;
  Subtractor::Output out;
  FftData capture_spectrum;
};

// Drives the subtractor with render and its echo through a known impulse response and returns
// the filter's impulse response, read back by filtering a unit impulse.
TEST(SubtractorTest, IdentifiesKnownImpulseResponse) {
  constexpr size_t kPartitions = 4;
  std::vector<float> path(kPartitions * kBlockSize, 0.f);
  path[10] = 0.8f;
  path[100] = -0.4f;
  path[300] = 0.2f;  // in the second partition
  path[700] = 0.1f;  // in the third
  auto render = testing::WhiteNoise(3 * kSampleRateHz, 3000.f, 5);
  auto capture = testing::Echo(render, path, 0);

  SubtractorRig rig(kPartitions);
  double error_db = 0.0;
  for (size_t i = 0; i + kBlockSize <= render.size(); i += kBlockSize) {
    const auto& out = rig.Process(render.data() + i, capture.data() + i, true);
    error_db = testing::PowerDb(out.error.data(), kBlockSize) -
               testing::PowerDb(capture.data() + i, kBlockSize);
  }
  EXPECT_LT(error_db, -40.0);
  EXPECT_TRUE(rig.out.refined_converged);

  // Read the taps back: a unit impulse through the converged filter reproduces the path.
  AlignedRenderBuffer probe(kPartitions, 0);
  std::vector<float> impulse(kBlockSize * (kPartitions + 1), 0.f);
  impulse[0] = 1.f;
  std::vector<float> response;
  std::vector<float> zeros(kBlockSize, 0.f);
  for (size_t i = 0; i < impulse.size(); i += kBlockSize) {
    // Without render activity nothing adapts, so the output is minus the echo estimate.
    const auto& out = rig.Process(probe, impulse.data() + i, zeros.data(), false);
    for (float e : out.error) response.push_back(-e);
  }
  for (size_t n : {10u, 100u, 300u, 700u}) EXPECT_NEAR(response[n], path[n], 0.01f) << n;
  EXPECT_NEAR(response[500], 0.f, 0.01f);
}

// A filter whose estimate leaves more than twice the capture has diverged: it is cleared, and
// the output says so, for the block it happened in only.
TEST(SubtractorTest, ReportsTheBlockItClearsADivergedFilter) {
  constexpr size_t kPartitions = 2;
  std::vector<float> path(kPartitions * kBlockSize, 0.f);
  path[5] = 0.5f;
  auto render = testing::WhiteNoise(kSampleRateHz, 3000.f, 9);
  auto capture = testing::Echo(render, path, 0);

  SubtractorRig rig(kPartitions);
  size_t i = 0;
  for (; i + 2 * kBlockSize <= render.size(); i += kBlockSize) {
    EXPECT_FALSE(rig.Process(render.data() + i, capture.data() + i, true).refined_reset) << i;
  }
  // The echo path vanishes: the converged filter now predicts echo into a silent capture.
  std::vector<float> silent(kBlockSize, 0.f);
  EXPECT_TRUE(rig.Process(render.data() + i, silent.data(), true).refined_reset);
  EXPECT_FALSE(rig.Process(render.data() + i, silent.data(), true).refined_reset);
}

// Moving the alignment later clears the filter's last partition, the reverberation model's
// input. Held, the tail keeps the power it had, decayed per block moved, while the filter
// relearns it; not held, it is the cleared partition's.
TEST(SubtractorTest, TheTailOutlastsAMoveTowardsALaterAlignmentWhenHeld) {
  constexpr size_t kPartitions = 4;
  constexpr float kDecay = 0.8f;
  constexpr int kHoldBlocks = 60;
  std::vector<float> path(kPartitions * kBlockSize, 0.f);
  for (size_t n = 0; n < path.size(); ++n) {
    path[n] = (n % 7 == 0 ? 0.5f : -0.2f) * std::pow(0.999f, static_cast<float>(n));
  }
  auto render = testing::WhiteNoise(kSampleRateHz, 3000.f, 11);
  auto capture = testing::Echo(render, path, 0);
  auto converged = [&] {
    auto rig = std::make_unique<SubtractorRig>(kPartitions);
    for (size_t i = 0; i + kBlockSize <= render.size(); i += kBlockSize) {
      rig->Process(render.data() + i, capture.data() + i, true);
    }
    return rig;
  };
  Spectrum before, after;

  auto unheld = converged();
  unheld->subtractor.TailPower(before);
  ASSERT_GT(before[40], 0.f);
  unheld->subtractor.ShiftForDelayChange(2, 0, kDecay);
  unheld->subtractor.TailPower(after);
  EXPECT_EQ(after[40], 0.f);

  auto held = converged();
  held->subtractor.ShiftForDelayChange(2, kHoldBlocks, kDecay);
  held->subtractor.TailPower(after);
  for (size_t k : {0u, 40u, 200u}) EXPECT_FLOAT_EQ(after[k], before[k] * kDecay * kDecay) << k;
  // Without render the filter does not relearn: once the hold has run out, the cleared
  // partition is all that is left.
  std::vector<float> zeros(kBlockSize, 0.f);
  for (int b = 0; b < kHoldBlocks - 1; ++b) held->Process(zeros.data(), zeros.data(), false);
  held->subtractor.TailPower(after);
  EXPECT_FLOAT_EQ(after[40], before[40] * kDecay * kDecay);
  held->Process(zeros.data(), zeros.data(), false);
  held->subtractor.TailPower(after);
  EXPECT_EQ(after[40], 0.f);
}

}  // namespace
}  // namespace sonalith::aec3
