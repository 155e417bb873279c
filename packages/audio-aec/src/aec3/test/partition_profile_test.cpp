#include "partition_profile.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonalith::aec3 {
namespace {

TEST(PartitionProfileTest, MovesTheOnsetToTheSecondPartition) {
  struct Case {
    const char* name;
    std::vector<float> power;
    size_t peak;
    int correction;
  };
  const Case cases[] = {
      {"onset in the second partition", {0.3f, 1.f, 0.6f, 0.4f, 0.2f, 0.1f}, 1, 0},
      {"onset in the first, peak in the second", {0.5f, 1.f, 0.6f, 0.4f, 0.2f, 0.1f}, 1, 0},
      {"onset three partitions in", {0.01f, 0.02f, 0.1f, 0.5f, 1.f, 0.6f, 0.3f}, 4, 2},
      {"onset in the third, peak further on", {0.05f, 0.2f, 0.3f, 1.f, 0.5f, 0.2f}, 3, 1},
      {"peak in the first, clearly over the second", {1.f, 0.5f, 0.3f, 0.2f, 0.1f}, 0, -1},
      {"peak in the first, barely over the second", {1.f, 0.9f, 0.6f, 0.3f, 0.1f}, 0, 0},
      // A long room's tail gathers at the filter's end: no onset is read from there.
      {"peak in the last", {0.1f, 0.05f, 0.1f, 0.2f, 0.3f, 1.f}, 5, 0},
      {"peak in the last, nothing before it", {0.01f, 0.01f, 0.01f, 0.01f, 1.f}, 4, 0},
      {"peak next to the last", {0.01f, 0.02f, 0.01f, 0.3f, 1.f, 0.5f}, 4, 0},
      {"peak two before the last", {0.01f, 0.02f, 0.01f, 0.3f, 1.f, 0.5f, 0.4f}, 4, 2},
      {"one partition", {1.f}, 0, 0},
  };
  for (const Case& c : cases) {
    const PartitionProfileReading reading = ReadPartitionProfile(c.power);
    EXPECT_EQ(reading.peak, c.peak) << c.name;
    EXPECT_EQ(reading.correction, c.correction) << c.name;
  }
}

}  // namespace
}  // namespace sonalith::aec3
