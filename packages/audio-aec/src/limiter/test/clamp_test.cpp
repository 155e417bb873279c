#include "limiter/clamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace sonalith {
namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ClampToFullScale, MapsEachKindOfSample) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float max = std::numeric_limits<float>::max();
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {-std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {inf, 0.0f},
      {-inf, 0.0f},
      {max, 1.0f},
      {-max, -1.0f},
      {1.5f, 1.0f},
      {-2.0f, -1.0f},
      {0.25f, 0.25f},
      {-0.0f, -0.0f},
      {1.0f, 1.0f},
      {-1.0f, -1.0f},
      {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
  };
  for (const Case& c : cases) {
    float sample = c.in;
    clamp_to_full_scale(&sample, 1);
    EXPECT_TRUE(same_bits(sample, c.out)) << "input " << c.in << " gave " << sample;
  }
}

TEST(ClampToFullScale, CountBoundsTheSamplesTouched) {
  std::vector<float> samples{2.0f, 3.0f, -4.0f};
  clamp_to_full_scale(samples.data(), 0);
  EXPECT_EQ(samples, (std::vector<float>{2.0f, 3.0f, -4.0f}));
  clamp_to_full_scale(samples.data() + 1, 1);
  EXPECT_EQ(samples, (std::vector<float>{2.0f, 1.0f, -4.0f}));
  clamp_to_full_scale(nullptr, 0);  // an empty block may come without storage
}

}  // namespace
}  // namespace sonalith
