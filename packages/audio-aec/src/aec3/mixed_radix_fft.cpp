#include "mixed_radix_fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sonalith::aec3 {
namespace {

struct Complex {
  float r, i;
};

inline Complex operator+(Complex a, Complex b) { return {a.r + b.r, a.i + b.i}; }
inline Complex operator-(Complex a, Complex b) { return {a.r - b.r, a.i - b.i}; }
inline Complex Scale(float s, Complex a) { return {s * a.r, s * a.i}; }
// a * -i
inline Complex RotateMinus90(Complex a) { return {a.i, -a.r}; }

// Where one point of one butterfly comes from and goes to. The kernels below read each of their
// R inputs at `stride` apart, twiddle input r by the r-th twiddle (the twiddles of one input
// lie `span` apart), and write output r at r * span; plain scalars, no arrays, so that the
// loops over k vectorise. An untwiddled lane (the first stage's, whose twiddles are all 1)
// skips the multiplications.
template <bool kTwiddled = true>
struct Lane {
  const float* in_re;
  const float* in_im;
  size_t stride;
  const float* tw_re;
  const float* tw_im;
  size_t span;
  float* out_re;
  float* out_im;

  Complex In(size_t r, size_t k) const {
    const Complex v{in_re[k + r * stride], in_im[k + r * stride]};
    if (!kTwiddled || r == 0) return v;
    const float wr = tw_re[(r - 1) * span + k], wi = tw_im[(r - 1) * span + k];
    return {v.r * wr - v.i * wi, v.r * wi + v.i * wr};
  }
  void Out(size_t r, size_t k, Complex v) const {
    out_re[k + r * span] = v.r;
    out_im[k + r * span] = v.i;
  }
};

struct Radix2 {
  static constexpr size_t kRadix = 2;
  template <class L>
  static void Run(const L& l, size_t k) {
    const Complex x0 = l.In(0, k), x1 = l.In(1, k);
    l.Out(0, k, x0 + x1);
    l.Out(1, k, x0 - x1);
  }
};

struct Radix3 {
  static constexpr size_t kRadix = 3;
  template <class L>
  static void Run(const L& l, size_t k) {
    constexpr float kCos = -0.5f;
    constexpr float kSin = 0.86602540378443865f;  // sin(2 pi / 3)
    const Complex x0 = l.In(0, k), x1 = l.In(1, k), x2 = l.In(2, k);
    const Complex t1 = x1 + x2, t2 = x1 - x2;
    const Complex m = x0 + Scale(kCos, t1);
    const Complex s = RotateMinus90(Scale(kSin, t2));
    l.Out(0, k, x0 + t1);
    l.Out(1, k, m + s);
    l.Out(2, k, m - s);
  }
};

struct Radix4 {
  static constexpr size_t kRadix = 4;
  template <class L>
  static void Run(const L& l, size_t k) {
    const Complex x0 = l.In(0, k), x1 = l.In(1, k), x2 = l.In(2, k), x3 = l.In(3, k);
    const Complex a0 = x0 + x2, a1 = x0 - x2, a2 = x1 + x3;
    const Complex a3 = RotateMinus90(x1 - x3);
    l.Out(0, k, a0 + a2);
    l.Out(1, k, a1 + a3);
    l.Out(2, k, a0 - a2);
    l.Out(3, k, a1 - a3);
  }
};

struct Radix5 {
  static constexpr size_t kRadix = 5;
  template <class L>
  static void Run(const L& l, size_t k) {
    constexpr float kC1 = 0.30901699437494742f;   // cos(2 pi / 5)
    constexpr float kC2 = -0.80901699437494742f;  // cos(4 pi / 5)
    constexpr float kS1 = 0.95105651629515357f;   // sin(2 pi / 5)
    constexpr float kS2 = 0.58778525229247313f;   // sin(4 pi / 5)
    const Complex x0 = l.In(0, k), x1 = l.In(1, k), x2 = l.In(2, k), x3 = l.In(3, k),
                  x4 = l.In(4, k);
    const Complex t1 = x1 + x4, t2 = x2 + x3, t3 = x1 - x4, t4 = x2 - x3;
    const Complex a1 = x0 + Scale(kC1, t1) + Scale(kC2, t2);
    const Complex a2 = x0 + Scale(kC2, t1) + Scale(kC1, t2);
    const Complex b1 = RotateMinus90(Scale(kS1, t3) + Scale(kS2, t4));
    const Complex b2 = RotateMinus90(Scale(kS2, t3) - Scale(kS1, t4));
    l.Out(0, k, x0 + t1 + t2);
    l.Out(1, k, a1 + b1);
    l.Out(4, k, a1 - b1);
    l.Out(2, k, a2 + b2);
    l.Out(3, k, a2 - b2);
  }
};

// One Stockham stage: the point j + r * n / R of the input, twiddled by its position k inside
// the sub-transforms of `span` points, goes to (j / span) * span * R + k + r * span.
template <class Kernel>
void RunStage(size_t n, size_t span, const float* tw_re, const float* tw_im, const float* in_re,
              const float* in_im, float* out_re, float* out_im) {
  constexpr size_t R = Kernel::kRadix;
  const size_t stride = n / R;
  if (span == 1) {
    // First stage: one point per sub-transform (its twiddles are all 1), so the loop runs
    // across the sub-transforms instead.
    const Lane<false> l{in_re, in_im, stride, tw_re, tw_im, 1, out_re, out_im};
#pragma omp simd
    for (size_t j = 0; j < stride; ++j) {
      Lane<false> shifted = l;
      shifted.in_re += j, shifted.in_im += j, shifted.out_re += j * R, shifted.out_im += j * R;
      Kernel::Run(shifted, 0);
    }
    return;
  }
  // The butterflies of a stage run in runs of kRun consecutive points of a sub-transform, each
  // run one fixed-length loop: loops over a span only known at run time cost the vectoriser's
  // set-up and remainder code for every sub-transform, which at the short spans of the early
  // stages outweighs the butterflies.
  constexpr size_t kRun = 4;
  if (span == kRun) {
    for (size_t j0 = 0; j0 < stride; j0 += kRun) {
      const Lane<> l{in_re + j0, in_im + j0, stride, tw_re, tw_im, kRun, out_re + j0 * R,
                   out_im + j0 * R};
#pragma omp simd
      for (size_t k = 0; k < kRun; ++k) Kernel::Run(l, k);
    }
    return;
  }
  if (span % kRun == 0) {
    for (size_t j0 = 0; j0 < stride; j0 += span) {
      for (size_t k0 = 0; k0 < span; k0 += kRun) {
        const Lane<> l{in_re + j0 + k0, in_im + j0 + k0, stride, tw_re + k0, tw_im + k0, span,
                     out_re + j0 * R + k0, out_im + j0 * R + k0};
#pragma omp simd
        for (size_t k = 0; k < kRun; ++k) Kernel::Run(l, k);
      }
    }
    return;
  }
  for (size_t j0 = 0; j0 < stride; j0 += span) {
    const Lane<> l{in_re + j0, in_im + j0, stride, tw_re, tw_im, span, out_re + j0 * R,
                 out_im + j0 * R};
#pragma omp simd
    for (size_t k = 0; k < span; ++k) Kernel::Run(l, k);
  }
}

// The first radix-4 stage when half of the input is zero: with the second half zero only x0
// and x1 are read, with the first half zero only x2 and x3; the results equal the full
// butterfly's with those inputs at zero.
template <MixedRadixFft::ZeroHalf kZero>
void RunFirstRadix4HalfZero(size_t n, const float* in_re, const float* in_im, float* out_re,
                            float* out_im) {
  const size_t stride = n / 4;
#pragma omp simd
  for (size_t j = 0; j < stride; ++j) {
    float* ore = out_re + 4 * j;
    float* oim = out_im + 4 * j;
    if constexpr (kZero == MixedRadixFft::ZeroHalf::kSecond) {
      const float x0r = in_re[j], x0i = in_im[j];
      const float x1r = in_re[j + stride], x1i = in_im[j + stride];
      ore[0] = x0r + x1r, oim[0] = x0i + x1i;
      ore[1] = x0r + x1i, oim[1] = x0i - x1r;
      ore[2] = x0r - x1r, oim[2] = x0i - x1i;
      ore[3] = x0r - x1i, oim[3] = x0i + x1r;
    } else {
      const float x2r = in_re[j + 2 * stride], x2i = in_im[j + 2 * stride];
      const float x3r = in_re[j + 3 * stride], x3i = in_im[j + 3 * stride];
      ore[0] = x2r + x3r, oim[0] = x2i + x3i;
      ore[1] = -x2r - x3i, oim[1] = -x2i + x3r;
      ore[2] = x2r - x3r, oim[2] = x2i - x3i;
      ore[3] = -x2r + x3i, oim[3] = -x2i - x3r;
    }
  }
}

}  // namespace

MixedRadixFft::MixedRadixFft(size_t n_points) : n_(n_points) {
  std::vector<size_t> radices;
  size_t rest = n_points;
  for (size_t r : {4, 2, 3, 5}) {
    while (rest > 1 && rest % r == 0) {
      radices.push_back(r);
      rest /= r;
    }
  }
  if (n_points == 0 || rest != 1) {
    throw std::invalid_argument("FFT length must factor into 2, 3, 5");
  }
  size_t span = 1;
  for (size_t r : radices) {
    stages_.push_back({r, span, twiddle_re_.size()});
    for (size_t q = 1; q < r; ++q) {
      for (size_t k = 0; k < span; ++k) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(q * k) /
                             static_cast<double>(span * r);
        twiddle_re_.push_back(static_cast<float>(std::cos(angle)));
        twiddle_im_.push_back(static_cast<float>(std::sin(angle)));
      }
    }
    span *= r;
  }
}

void MixedRadixFft::Forward(float* re, float* im, float* work_re, float* work_im) const {
  RunStages(0, re, im, work_re, work_im);
}

void MixedRadixFft::Forward(float* re, float* im, float* work_re, float* work_im,
                            ZeroHalf zero) const {
  if (stages_.front().radix != 4) {
    // The first half is [0, n / 2), the second [n / 2, n).
    const size_t from = zero == ZeroHalf::kFirst ? 0 : n_ / 2;
    const size_t count = zero == ZeroHalf::kFirst ? n_ / 2 : n_ - n_ / 2;
    std::fill_n(re + from, count, 0.f);
    std::fill_n(im + from, count, 0.f);
    RunStages(0, re, im, work_re, work_im);
    return;
  }
  if (zero == ZeroHalf::kFirst) {
    RunFirstRadix4HalfZero<ZeroHalf::kFirst>(n_, re, im, work_re, work_im);
  } else {
    RunFirstRadix4HalfZero<ZeroHalf::kSecond>(n_, re, im, work_re, work_im);
  }
  // The remaining stages start from the scratch arrays and end where the full run would.
  RunStages(1, re, im, work_re, work_im);
}

// Runs stages first_stage.. on the data in (re, im) if first_stage is even, in the scratch
// arrays if it is odd (where the stages before it left it); the result lands in (re, im).
void MixedRadixFft::RunStages(size_t first_stage, float* re, float* im, float* work_re,
                              float* work_im) const {
  const bool odd = first_stage % 2 == 1;
  const float* in_re = odd ? work_re : re;
  const float* in_im = odd ? work_im : im;
  float* out_re = odd ? re : work_re;
  float* out_im = odd ? im : work_im;
  for (size_t i = first_stage; i < stages_.size(); ++i) {
    const Stage& s = stages_[i];
    const float* tr = twiddle_re_.data() + s.twiddle_at;
    const float* ti = twiddle_im_.data() + s.twiddle_at;
    switch (s.radix) {
      case 2: RunStage<Radix2>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
      case 3: RunStage<Radix3>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
      case 4: RunStage<Radix4>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
      default: RunStage<Radix5>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
    }
    in_re = out_re;
    in_im = out_im;
    out_re = (out_re == work_re) ? re : work_re;
    out_im = (out_im == work_im) ? im : work_im;
  }
  if (in_re != re) {
    std::copy_n(in_re, n_, re);
    std::copy_n(in_im, n_, im);
  }
}

}  // namespace sonalith::aec3
