#include "real_fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalith::aec3 {

RealFft::RealFft() : half_fft_(kHalf) {
  for (size_t k = 0; k < kHalf; ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / kFftSize;
    twiddle_re_[k] = static_cast<float>(std::cos(angle));
    twiddle_im_[k] = static_cast<float>(std::sin(angle));
  }
}

// With z[n] = x[2n] + i x[2n+1] and Z its transform, the even and odd samples' spectra are
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = -i (Z[k] - conj Z[M-k]) / 2, and
// X[k] = E[k] + W^k O[k], with M = kHalf and W = e^(-2 pi i / kFftSize).
void RealFft::Pack(const float* samples, size_t first, size_t count) const {
  float* re = z_re_.data() + first;
  float* im = z_im_.data() + first;
  for (size_t m = 0; m < count; ++m) {
    re[m] = samples[2 * m];
    im[m] = samples[2 * m + 1];
  }
}

// Bins k and kHalf - k read the same two values of Z and share their even and odd parts (up to
// sign), so each iteration computes both: the same operations as one bin at a time, fewer of
// them. The middle bin, its own partner, runs alone.
void RealFft::Unpack(SplitSpectrum& freq) const {
  float* out_re = freq.re.data();
  float* out_im = freq.im.data();
  out_re[0] = z_re_[0] + z_im_[0];
  out_im[0] = 0.f;
  out_re[kHalf] = z_re_[0] - z_im_[0];
  out_im[kHalf] = 0.f;
  static_assert(kHalf % 2 == 0);
  constexpr size_t kMiddle = kHalf / 2;
#pragma omp simd
  for (size_t k = 1; k < kMiddle; ++k) {
    const size_t q = kHalf - k;
    const float ar = z_re_[k], ai = z_im_[k];
    const float br = z_re_[q], bi = -z_im_[q];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
    out_re[k] = er + (twiddle_re_[k] * or_ - twiddle_im_[k] * oi);
    out_im[k] = ei + (twiddle_re_[k] * oi + twiddle_im_[k] * or_);
    // Bin q: its even part is (er, -ei), its odd part (or_, -oi).
    out_re[q] = er + (twiddle_re_[q] * or_ + twiddle_im_[q] * oi);
    out_im[q] = (twiddle_im_[q] * or_ - twiddle_re_[q] * oi) - ei;
  }
  const float middle_re = z_re_[kMiddle], middle_im = z_im_[kMiddle];
  const float er = 0.5f * (middle_re + middle_re), ei = 0.5f * (middle_im - middle_im);
  const float or_ = 0.5f * (middle_im + middle_im), oi = -0.5f * (middle_re - middle_re);
  out_re[kMiddle] = er + (twiddle_re_[kMiddle] * or_ - twiddle_im_[kMiddle] * oi);
  out_im[kMiddle] = ei + (twiddle_re_[kMiddle] * oi + twiddle_im_[kMiddle] * or_);
}

void RealFft::Forward(const std::array<float, kFftSize>& time, SplitSpectrum& freq) const {
  Pack(time.data(), 0, kHalf);
  half_fft_.Forward(z_re_.data(), z_im_.data(), work_re_.data(), work_im_.data());
  Unpack(freq);
}

void RealFft::Forward(const std::array<float, kFftSize>& time, FftData& freq) const {
  Forward(time, split_);
  split_.CopyTo(freq);
}

// The inverse of the above: Z[k] = E[k] + i O[k] with E[k] = X[k] + conj X[M-k] and
// O[k] = (X[k] - conj X[M-k]) conj W^k (both twice their true value, which the final scaling
// by 1 / kFftSize instead of 1 / M absorbs). The inverse transform of Z is the forward one with
// real and imaginary parts swapped.
void RealFft::Inverse(const SplitSpectrum& freq, std::array<float, kFftSize>& time) const {
  const float* in_re = freq.re.data();
  const float* in_im = freq.im.data();
  const float last_re = in_re[kHalf];
  // Bin 0 pairs with bin kHalf; the imaginary parts of both are taken as zero.
  z_re_[0] = in_re[0] + last_re;
  z_im_[0] = in_re[0] - last_re;
  // As in the forward transform, k and kHalf - k share their sums and differences.
  constexpr size_t kMiddle = kHalf / 2;
#pragma omp simd
  for (size_t k = 1; k < kMiddle; ++k) {
    const size_t q = kHalf - k;
    const float ar = in_re[k], ai = in_im[k];
    const float br = in_re[q], bi = -in_im[q];
    const float er = ar + br, ei = ai + bi;
    const float dr = ar - br, di = ai - bi;
    // (dr + i di) * conj(W^k)
    const float or_ = dr * twiddle_re_[k] + di * twiddle_im_[k];
    const float oi = di * twiddle_re_[k] - dr * twiddle_im_[k];
    z_re_[k] = er - oi;
    z_im_[k] = ei + or_;
    // Index q: sums (er, -ei), differences (-dr, di).
    const float or_q = di * twiddle_im_[q] - dr * twiddle_re_[q];
    const float oi_q = di * twiddle_re_[q] + dr * twiddle_im_[q];
    z_re_[q] = er - oi_q;
    z_im_[q] = or_q - ei;
  }
  {
    const float middle_re = in_re[kMiddle], middle_im = in_im[kMiddle];
    const float er = middle_re + middle_re, ei = middle_im - middle_im;
    const float dr = middle_re - middle_re, di = middle_im + middle_im;
    const float or_ = dr * twiddle_re_[kMiddle] + di * twiddle_im_[kMiddle];
    const float oi = di * twiddle_re_[kMiddle] - dr * twiddle_im_[kMiddle];
    z_re_[kMiddle] = er - oi;
    z_im_[kMiddle] = ei + or_;
  }
  half_fft_.Forward(z_im_.data(), z_re_.data(), work_im_.data(), work_re_.data());
  constexpr float kNorm = 1.f / kFftSize;
  for (size_t n = 0; n < kHalf; ++n) {
    time[2 * n] = z_re_[n] * kNorm;
    time[2 * n + 1] = z_im_[n] * kNorm;
  }
}

void RealFft::Inverse(const FftData& freq, std::array<float, kFftSize>& time) const {
  split_.Assign(freq);
  Inverse(split_, time);
}

// A block of zeros is half of the half-length transform's input: its first stage skips it.
void RealFft::ForwardPadded(const float* block, FftData& freq) const {
  static_assert(2 * kBlockSize == kFftSize);
  Pack(block, kHalf / 2, kHalf / 2);
  half_fft_.Forward(z_re_.data(), z_im_.data(), work_re_.data(), work_im_.data(),
                    MixedRadixFft::ZeroHalf::kFirst);
  Unpack(split_);
  split_.CopyTo(freq);
}

void RealFft::ForwardTrailingZeros(const float* block, SplitSpectrum& freq) const {
  Pack(block, 0, kHalf / 2);
  half_fft_.Forward(z_re_.data(), z_im_.data(), work_re_.data(), work_im_.data(),
                    MixedRadixFft::ZeroHalf::kSecond);
  Unpack(freq);
}

}  // namespace sonalith::aec3
