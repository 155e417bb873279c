#pragma once

#include <cstddef>
#include <span>

namespace sonalith::aec3 {

// What the adaptive filter's echo power per partition says about the alignment.
struct PartitionProfileReading {
  size_t peak = 0;     // the partition holding the most echo power
  int correction = 0;  // blocks the alignment should move (positive: later)
};

// The partitions at the end of the filter whose peak says nothing about the echo's onset.
inline constexpr size_t kTailPartitions = 2;

// The echo starts in the first partition holding a good part of the peak's power; the ones
// before it hold only the filter's noise. The alignment moves so that the onset is the second
// partition, leaving the first for the onset's pre-ringing and for an estimate that is a little
// late. A peak in the last kTailPartitions gives no correction. The last partition takes up the
// echo beyond the filter's span, and in a long room the filter's noise lets its neighbour peak
// as often; read as an onset, either walks the alignment late, past the echo's start. An echo
// that truly started there would need the delay estimate to be off by most of the filter.
PartitionProfileReading ReadPartitionProfile(std::span<const float> partition_power);

}  // namespace sonalith::aec3
