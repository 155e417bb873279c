#include "partition_profile.h"

namespace sonalith::aec3 {
namespace {

// Partitions below this share of the strongest one's echo power lie before the echo's start.
constexpr float kOnsetShareOfPeak = 0.25f;
// A first partition this much stronger than the second means the echo may start before it.
constexpr float kEarlyPeakRatio = 1.2f;

}  // namespace

PartitionProfileReading ReadPartitionProfile(std::span<const float> partition_power) {
  PartitionProfileReading reading;
  const size_t n = partition_power.size();
  for (size_t p = 0; p < n; ++p) {
    if (partition_power[p] > partition_power[reading.peak]) reading.peak = p;
  }
  if (reading.peak + kTailPartitions >= n) return reading;
  const float peak_power = partition_power[reading.peak];
  size_t onset = 0;
  while (onset < reading.peak && partition_power[onset] < kOnsetShareOfPeak * peak_power) ++onset;
  if (onset >= 2) {
    reading.correction = static_cast<int>(onset) - 1;
  } else if (reading.peak == 0 && peak_power > kEarlyPeakRatio * partition_power[1]) {
    reading.correction = -1;
  }
  return reading;
}

}  // namespace sonalith::aec3
