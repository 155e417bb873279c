#include "echo_path_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "subtractor.h"
#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

constexpr size_t kPartitions = 4;

// Render through a room whose path the filter spans, or one that also rings on past the filter's
// end, which the filter then models only in part; and a talker in the capture when asked.
struct SnapshotRig {
  explicit SnapshotRig(float beyond_filter)
      : buffer(kPartitions, 0), subtractor(config, kPartitions), snapshot(kPartitions) {
    std::vector<float> path((kPartitions + 4) * kBlockSize, 0.f);
    path[20] = 0.6f;
    path[400] = -0.3f;
    // Past the filter's span: echo no filter of this length can model.
    path[kPartitions * kBlockSize + 300] = beyond_filter;
    render = testing::WhiteNoise(6 * kSampleRateHz, 3000.f, 11);
    echo = testing::Echo(render, path, 0);
    talker = testing::WhiteNoise(render.size(), 1.f, 29);
  }

  // One block; talker_gain scales the talker added to the echo. Returns what the snapshot says.
  bool Process(float talker_gain, bool may_refresh) {
    std::vector<float> capture(kBlockSize);
    for (size_t i = 0; i < kBlockSize; ++i) {
      capture[i] = echo[at + i] + talker_gain * talker[at + i];
    }
    buffer.Insert(render.data() + at, fft);
    fft.ForwardPadded(capture.data(), capture_spectrum);
    subtractor.Process(buffer, capture.data(), capture_spectrum, true, fft, out);
    snapshot.Update(buffer, capture.data(), out.capture_energy, out.error_energy,
                    subtractor.better_filter(), 1.f - subtractor.error_share(), may_refresh, fft);
    at += kBlockSize;
    return snapshot.LeavesMoreThanEcho();
  }

  // The talker's gain that puts it at the echo's level, plus `db`.
  float TalkerGainAt(double db) const {
    const double echo_db = testing::PowerDb(echo.data(), echo.size());
    const double talker_db = testing::PowerDb(talker.data(), talker.size());
    return static_cast<float>(std::pow(10.0, (echo_db - talker_db + db) / 20.0));
  }

  EchoCanceller3Config config;
  RealFft fft;
  AlignedRenderBuffer buffer;
  Subtractor subtractor;
  EchoPathSnapshot snapshot;
  Subtractor::Output out;
  FftData capture_spectrum;
  std::vector<float> render, echo, talker;
  size_t at = 0;
};

constexpr int kBlocksPerSecond = static_cast<int>(kSampleRateHz / kBlockSize);

// While the filter copied on the echo alone explains less than half the share of the capture
// it explained of the echo, the capture holds a talker louder than the echo; once the talk ends,
// the copy explains the echo again within two blocks. Both in a room the filter spans and in one
// where a third of the echo rings on past the filter's end.
TEST(EchoPathSnapshotTest, TellsATalkerLouderThanTheEchoFromTheEcho) {
  struct Case {
    std::string name;
    float beyond_filter;
    double talker_db;  // against the echo
    bool told;
  };
  const Case cases[] = {{"spanned room, talker 3 dB above", 0.f, 3.0, true},
                        {"spanned room, talker 6 dB above", 0.f, 6.0, true},
                        {"spanned room, talker 3 dB below", 0.f, -3.0, false},
                        {"room ringing past the filter, talker 3 dB above", 0.5f, 3.0, true},
                        {"room ringing past the filter, talker 6 dB above", 0.5f, 6.0, true},
                        {"room ringing past the filter, talker 3 dB below", 0.5f, -3.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotRig rig(c.beyond_filter);
    // The canceller copies only a filter it uses; this one converges within the first second.
    for (int b = 0; b < kBlocksPerSecond; ++b) rig.Process(0.f, false);
    for (int b = 0; b < kBlocksPerSecond; ++b) {
      EXPECT_FALSE(rig.Process(0.f, true)) << "echo alone, block " << b;
    }
    const float talker = rig.TalkerGainAt(c.talker_db);
    int talk_blocks_told = 0;
    for (int b = 0; b < kBlocksPerSecond; ++b) {
      // As in the canceller, nothing calls the talk's first blocks, and the copy may still be
      // renewed then.
      if (rig.Process(talker, b < 8) && b >= 2) ++talk_blocks_told;
    }
    EXPECT_EQ(talk_blocks_told, c.told ? kBlocksPerSecond - 2 : 0);
    rig.Process(0.f, false);
    rig.Process(0.f, false);
    for (int b = 0; b < kBlocksPerSecond; ++b) {
      EXPECT_FALSE(rig.Process(0.f, false)) << "after the talk, block " << b;
    }
  }
}

// No copy is taken while nothing may renew it, nor used where it explained little of the echo.
TEST(EchoPathSnapshotTest, CallsNothingWithoutAUsableCopy) {
  {
    SCOPED_TRACE("never allowed a copy");
    SnapshotRig rig(0.f);
    for (int b = 0; b < 2 * kBlocksPerSecond; ++b) rig.Process(0.f, false);
    for (int b = 0; b < kBlocksPerSecond; ++b) EXPECT_FALSE(rig.Process(rig.TalkerGainAt(6), false));
  }
  {
    // Nearly all of this room's echo rings past the filter: what the filter explains is too
    // little to tell a talker by.
    SCOPED_TRACE("copied where the filter explains little");
    SnapshotRig rig(3.f);
    for (int b = 0; b < 2 * kBlocksPerSecond; ++b) rig.Process(0.f, true);
    for (int b = 0; b < kBlocksPerSecond; ++b) EXPECT_FALSE(rig.Process(rig.TalkerGainAt(6), false));
  }
}

}  // namespace
}  // namespace sonalith::aec3
