#include "spectral_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sonalith::voice {
namespace {

constexpr size_t kFrame = 2880;
constexpr size_t kBins = kFrame / 2 + 1;
constexpr size_t kHarmonicSpacing = 7;  // bins, about 117 Hz at 48 kHz
constexpr double kFirstFormantBin = 48.0;
constexpr double kSecondFormantBin = 144.0;

// Natural log of the amplitude the harmonics follow: two formants over a floor.
double vowel_log_amplitude(double bin) {
  const auto bump = [](double x, double centre, double width) {
    return std::exp(-(x - centre) * (x - centre) / (2.0 * width * width));
  };
  return -3.0 + 2.0 * bump(bin, kFirstFormantBin, 15.0) + 1.2 * bump(bin, kSecondFormantBin, 24.0);
}

// Harmonics with a short main lobe each and nothing between them: a curve that followed the
// valleys would sit far below the peaks.
std::vector<float> harmonic_power() {
  std::vector<float> power(kBins, 0.0f);
  const float lobe[] = {0.01f, 0.25f, 1.0f, 0.25f, 0.01f};
  for (size_t peak = kHarmonicSpacing; peak + 2 < kBins; peak += kHarmonicSpacing) {
    const double amplitude = std::exp(vowel_log_amplitude(static_cast<double>(peak)));
    for (size_t t = 0; t < 5; ++t) {
      power[peak + t - 2] = static_cast<float>(lobe[t] * amplitude * amplitude);
    }
  }
  return power;
}

std::vector<float> estimate(size_t frame, const std::vector<float>& power) {
  SpectralEnvelope envelope(frame);
  std::vector<float> log_envelope(frame / 2 + 1);
  envelope.estimate(power.data(), log_envelope.data());
  return log_envelope;
}

size_t loudest_between(const std::vector<float>& curve, size_t begin, size_t end) {
  return static_cast<size_t>(std::max_element(curve.begin() + static_cast<std::ptrdiff_t>(begin),
                                              curve.begin() + static_cast<std::ptrdiff_t>(end)) -
                             curve.begin());
}

TEST(SpectralEnvelope, RestsOnTheHarmonicPeaks) {
  const std::vector<float> log_envelope = estimate(kFrame, harmonic_power());
  // Up to 4 kHz, where the formants are; 0.06 is about 0.5 dB.
  for (size_t peak = 2 * kHarmonicSpacing; peak < 240; peak += kHarmonicSpacing) {
    EXPECT_NEAR(log_envelope[peak], vowel_log_amplitude(static_cast<double>(peak)), 0.06) << "bin " << peak;
  }
}

TEST(SpectralEnvelope, KeepsTheFormantsInPlace) {
  const std::vector<float> log_envelope = estimate(kFrame, harmonic_power());
  EXPECT_NEAR(static_cast<double>(loudest_between(log_envelope, 20, 90)), kFirstFormantBin, 2.0);
  EXPECT_NEAR(static_cast<double>(loudest_between(log_envelope, 100, 200)), kSecondFormantBin, 3.0);
}

// A flat spectrum gives a flat envelope at its own level, whatever grid the frame size
// allows: 2880 and 1000 are smoothed on coarser grids, 18 only on its own.
TEST(SpectralEnvelope, FlatSpectrumGivesItsOwnLevelOnEveryGrid) {
  for (const size_t frame : {size_t{2880}, size_t{1000}, size_t{18}}) {
    const std::vector<float> power(frame / 2 + 1, 4.0f);  // magnitude 2
    const std::vector<float> log_envelope = estimate(frame, power);
    for (size_t k = 0; k < log_envelope.size(); ++k) {
      ASSERT_NEAR(log_envelope[k], std::log(2.0f), 1e-4f) << "frame " << frame << " bin " << k;
    }
  }
}

TEST(SpectralEnvelope, SilenceGivesAFiniteFloor) {
  const std::vector<float> log_envelope = estimate(kFrame, std::vector<float>(kBins, 0.0f));
  for (const float value : log_envelope) ASSERT_TRUE(std::isfinite(value));
}

TEST(SpectralEnvelope, RepeatedEstimatesAgree) {
  SpectralEnvelope envelope(kFrame);
  const std::vector<float> power = harmonic_power();
  std::vector<float> first(kBins);
  std::vector<float> second(kBins);
  envelope.estimate(power.data(), first.data());
  envelope.estimate(std::vector<float>(kBins, 1.0f).data(), second.data());
  envelope.estimate(power.data(), second.data());
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace sonalith::voice
