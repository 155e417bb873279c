#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "mixed_radix_fft.h"
#include "real_fft.h"
#include "test_signals.h"

namespace sonalith::aec3 {
namespace {

// Direct DFT in double precision: the reference both transforms are held to.
std::vector<std::complex<double>> DirectDft(const std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (size_t t = 0; t < n; ++t) {
      sum += x[t] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * t % n) /
                                        static_cast<double>(n));
    }
    out[k] = sum;
  }
  return out;
}

std::vector<std::complex<double>> RandomComplex(size_t n, uint32_t seed) {
  auto re = testing::WhiteNoise(n, 1.f, seed);
  auto im = testing::WhiteNoise(n, 1.f, seed + 100);
  std::vector<std::complex<double>> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = {re[i], im[i]};
  return x;
}

// Largest error relative to the largest output magnitude.
double RelativeError(const std::vector<std::complex<double>>& expected, const float* re,
                     const float* im) {
  double peak = 0.0, error = 0.0;
  for (size_t k = 0; k < expected.size(); ++k) {
    peak = std::max(peak, std::abs(expected[k]));
    error = std::max(error, std::abs(expected[k] - std::complex<double>(re[k], im[k])));
  }
  return error / peak;
}

// Every radix alone, pairs of them, and the lengths the canceller and tests use.
class MixedRadixFftTest : public ::testing::TestWithParam<size_t> {};

TEST_P(MixedRadixFftTest, MatchesDirectDftForwardAndInverse) {
  const size_t n = GetParam();
  MixedRadixFft fft(n);
  auto x = RandomComplex(n, static_cast<uint32_t>(n));
  std::vector<float> re(n), im(n), work_re(n), work_im(n);
  for (size_t i = 0; i < n; ++i) {
    re[i] = static_cast<float>(x[i].real());
    im[i] = static_cast<float>(x[i].imag());
  }

  fft.Forward(re.data(), im.data(), work_re.data(), work_im.data());
  EXPECT_LT(RelativeError(DirectDft(x), re.data(), im.data()), 1e-5);

  // Swapping the parts gives the unscaled inverse: back to n times the input.
  fft.Forward(im.data(), re.data(), work_im.data(), work_re.data());
  for (size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(re[i] / static_cast<float>(n), x[i].real(), 1e-5) << i;
    EXPECT_NEAR(im[i] / static_cast<float>(n), x[i].imag(), 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MixedRadixFftTest,
                         ::testing::Values(1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 16, 20, 30, 60, 240));

TEST(MixedRadixFftTest, RejectsOtherFactors) {
  EXPECT_THROW(MixedRadixFft(7), std::invalid_argument);
  EXPECT_THROW(MixedRadixFft(0), std::invalid_argument);
}

TEST(RealFftTest, ForwardMatchesDirectDftAndInverseRestoresInput) {
  RealFft fft;
  auto noise = testing::WhiteNoise(kFftSize, 1000.f, 9);
  std::array<float, kFftSize> time;
  std::copy(noise.begin(), noise.end(), time.begin());
  std::vector<std::complex<double>> x(time.begin(), time.end());
  auto expected = DirectDft(x);

  FftData freq;
  fft.Forward(time, freq);
  double peak = 0.0, error = 0.0;
  for (size_t k = 0; k < kFftBins; ++k) {
    peak = std::max(peak, std::abs(expected[k]));
    error = std::max(error, std::abs(expected[k] - std::complex<double>(freq[k])));
  }
  EXPECT_LT(error / peak, 1e-5);
  EXPECT_EQ(freq[0].imag(), 0.f);
  EXPECT_EQ(freq[kFftBins - 1].imag(), 0.f);

  std::array<float, kFftSize> back;
  fft.Inverse(freq, back);
  for (size_t i = 0; i < kFftSize; ++i) EXPECT_NEAR(back[i], time[i], 1e-3f * 1000.f) << i;
}

TEST(RealFftTest, InverseOfSingleBinIsCosine) {
  RealFft fft;
  FftData freq{};
  constexpr size_t kBin = 7;
  freq[kBin] = {static_cast<float>(kFftSize) / 2.f, 0.f};
  std::array<float, kFftSize> time;
  fft.Inverse(freq, time);
  for (size_t n = 0; n < kFftSize; ++n) {
    const double expected = std::cos(2.0 * std::numbers::pi * kBin * n / kFftSize);
    EXPECT_NEAR(time[n], expected, 1e-5) << n;
  }
}

TEST(RealFftTest, PaddedForwardTransformsZerosThenBlock) {
  RealFft fft;
  auto block = testing::WhiteNoise(kBlockSize, 1.f, 3);
  std::array<float, kFftSize> padded{};
  std::copy(block.begin(), block.end(), padded.begin() + kBlockSize);
  FftData direct, from_block;
  fft.Forward(padded, direct);
  fft.ForwardPadded(block.data(), from_block);
  EXPECT_EQ(direct, from_block);
}

TEST(RealFftTest, TrailingZerosForwardTransformsBlockThenZeros) {
  RealFft fft;
  auto block = testing::WhiteNoise(kBlockSize, 1.f, 5);
  std::array<float, kFftSize> padded{};
  std::copy(block.begin(), block.end(), padded.begin());
  SplitSpectrum direct, from_block;
  fft.Forward(padded, direct);
  fft.ForwardTrailingZeros(block.data(), from_block);
  EXPECT_EQ(direct.re, from_block.re);
  EXPECT_EQ(direct.im, from_block.im);
}

// Lengths whose first stage is not radix 4 fill the zero half and run the full transform.
TEST(MixedRadixFftTest, HalfZeroInputMatchesZeroFilledInput) {
  for (size_t n : {240u, 120u, 30u, 15u, 10u}) {
    MixedRadixFft fft(n);
    for (auto zero : {MixedRadixFft::ZeroHalf::kFirst, MixedRadixFft::ZeroHalf::kSecond}) {
      auto re = testing::WhiteNoise(n, 1.f, 11), im = testing::WhiteNoise(n, 1.f, 12);
      const bool first = zero == MixedRadixFft::ZeroHalf::kFirst;
      const size_t from = first ? 0 : n / 2, count = first ? n / 2 : n - n / 2;
      auto filled_re = re, filled_im = im;
      std::fill_n(filled_re.begin() + from, count, 0.f);
      std::fill_n(filled_im.begin() + from, count, 0.f);
      // Garbage where the zeros are: it must not be read.
      std::fill_n(re.begin() + from, count, 1e30f);
      std::fill_n(im.begin() + from, count, -1e30f);
      std::vector<float> work_re(n), work_im(n);
      fft.Forward(filled_re.data(), filled_im.data(), work_re.data(), work_im.data());
      fft.Forward(re.data(), im.data(), work_re.data(), work_im.data(), zero);
      EXPECT_EQ(re, filled_re) << n;
      EXPECT_EQ(im, filled_im) << n;
    }
  }
}

// The adaptive filters transform split spectra directly; they must get exactly what the
// interleaved transforms give.
TEST(RealFftTest, SplitTransformsEqualInterleavedOnes) {
  RealFft fft;
  auto noise = testing::WhiteNoise(kFftSize, 1000.f, 21);
  std::array<float, kFftSize> time;
  std::copy(noise.begin(), noise.end(), time.begin());
  FftData interleaved;
  SplitSpectrum split;
  fft.Forward(time, interleaved);
  fft.Forward(time, split);
  for (size_t k = 0; k < kFftBins; ++k) {
    EXPECT_EQ(split.re[k], interleaved[k].real()) << k;
    EXPECT_EQ(split.im[k], interleaved[k].imag()) << k;
  }
  // A spectrum with non-zero imaginary parts at DC and Nyquist: both inverses ignore them.
  interleaved[0].imag(5.f);
  interleaved[kFftBins - 1].imag(-3.f);
  split.Assign(interleaved);
  std::array<float, kFftSize> from_interleaved, from_split;
  fft.Inverse(interleaved, from_interleaved);
  fft.Inverse(split, from_split);
  EXPECT_EQ(from_interleaved, from_split);
}

}  // namespace
}  // namespace sonalith::aec3
