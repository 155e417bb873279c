#pragma once

#include <cstddef>

namespace sonalith::aec3 {

inline constexpr int kSampleRateHz = 48000;
// One frame is 10 ms; the canceller works in two blocks of 5 ms per frame.
inline constexpr size_t kFrameSize = 480;
inline constexpr size_t kBlockSize = 240;
inline constexpr size_t kBlocksPerFrame = kFrameSize / kBlockSize;
// Overlap-save transforms span two blocks.
inline constexpr size_t kFftSize = 2 * kBlockSize;
inline constexpr size_t kFftBins = kFftSize / 2 + 1;
// Samples are processed in the 16-bit scale that the configuration's levels assume.
inline constexpr float kSampleScale = 32768.f;
// Length of the configuration's blocks, in which its filter lengths and delays are counted.
inline constexpr float kConfigBlockSeconds = 0.004f;
inline constexpr float kConfigBlockSamplesAt16k = 64.f;
inline constexpr float kHzPerBin = static_cast<float>(kSampleRateHz) / kFftSize;

}  // namespace sonalith::aec3
