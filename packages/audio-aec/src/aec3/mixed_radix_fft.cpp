#include "mixed_radix_fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace sonalith::aec3 {
namespace {

// Butterflies of the forward transform on R points held in registers.
template <size_t R>
inline void Butterfly(float* xr, float* xi);

template <>
inline void Butterfly<2>(float* xr, float* xi) {
  const float ar = xr[0] + xr[1], ai = xi[0] + xi[1];
  const float br = xr[0] - xr[1], bi = xi[0] - xi[1];
  xr[0] = ar, xi[0] = ai, xr[1] = br, xi[1] = bi;
}

template <>
inline void Butterfly<3>(float* xr, float* xi) {
  constexpr float kCos = -0.5f;
  constexpr float kSin = 0.86602540378443865f;  // sin(2 pi / 3)
  const float t1r = xr[1] + xr[2], t1i = xi[1] + xi[2];
  const float t2r = xr[1] - xr[2], t2i = xi[1] - xi[2];
  const float mr = xr[0] + kCos * t1r, mi = xi[0] + kCos * t1i;
  const float sr = kSin * t2r, si = kSin * t2i;
  xr[0] = xr[0] + t1r, xi[0] = xi[0] + t1i;
  xr[1] = mr + si, xi[1] = mi - sr;
  xr[2] = mr - si, xi[2] = mi + sr;
}

template <>
inline void Butterfly<4>(float* xr, float* xi) {
  const float a0r = xr[0] + xr[2], a0i = xi[0] + xi[2];
  const float a1r = xr[0] - xr[2], a1i = xi[0] - xi[2];
  const float a2r = xr[1] + xr[3], a2i = xi[1] + xi[3];
  const float a3r = xr[1] - xr[3], a3i = xi[1] - xi[3];
  xr[0] = a0r + a2r, xi[0] = a0i + a2i;
  xr[2] = a0r - a2r, xi[2] = a0i - a2i;
  xr[1] = a1r + a3i, xi[1] = a1i - a3r;
  xr[3] = a1r - a3i, xi[3] = a1i + a3r;
}

template <>
inline void Butterfly<5>(float* xr, float* xi) {
  constexpr float kC1 = 0.30901699437494742f;   // cos(2 pi / 5)
  constexpr float kC2 = -0.80901699437494742f;  // cos(4 pi / 5)
  constexpr float kS1 = 0.95105651629515357f;   // sin(2 pi / 5)
  constexpr float kS2 = 0.58778525229247313f;   // sin(4 pi / 5)
  const float t1r = xr[1] + xr[4], t1i = xi[1] + xi[4];
  const float t2r = xr[2] + xr[3], t2i = xi[2] + xi[3];
  const float t3r = xr[1] - xr[4], t3i = xi[1] - xi[4];
  const float t4r = xr[2] - xr[3], t4i = xi[2] - xi[3];
  const float a1r = xr[0] + kC1 * t1r + kC2 * t2r, a1i = xi[0] + kC1 * t1i + kC2 * t2i;
  const float a2r = xr[0] + kC2 * t1r + kC1 * t2r, a2i = xi[0] + kC2 * t1i + kC1 * t2i;
  const float b1r = kS1 * t3r + kS2 * t4r, b1i = kS1 * t3i + kS2 * t4i;
  const float b2r = kS2 * t3r - kS1 * t4r, b2i = kS2 * t3i - kS1 * t4i;
  xr[0] = xr[0] + t1r + t2r, xi[0] = xi[0] + t1i + t2i;
  xr[1] = a1r + b1i, xi[1] = a1i - b1r;
  xr[4] = a1r - b1i, xi[4] = a1i + b1r;
  xr[2] = a2r + b2i, xi[2] = a2i - b2r;
  xr[3] = a2r - b2i, xi[3] = a2i + b2r;
}

// One Stockham stage: the point j + r * n / R of the input, twiddled by its position k inside
// the sub-transforms of `span` points, goes to (j / span) * span * R + k + r * span.
template <size_t R>
void RunStage(size_t n, size_t span, const float* tw_re, const float* tw_im, const float* in_re,
              const float* in_im, float* out_re, float* out_im) {
  const size_t stride = n / R;
  if (span == 1) {
    // First stage: no twiddles; the loop runs across the sub-transforms instead.
#pragma omp simd
    for (size_t j = 0; j < stride; ++j) {
      float xr[R], xi[R];
      for (size_t r = 0; r < R; ++r) xr[r] = in_re[j + r * stride], xi[r] = in_im[j + r * stride];
      Butterfly<R>(xr, xi);
      for (size_t r = 0; r < R; ++r) out_re[j * R + r] = xr[r], out_im[j * R + r] = xi[r];
    }
    return;
  }
  for (size_t j0 = 0; j0 < stride; j0 += span) {
    const float* ir = in_re + j0;
    const float* ii = in_im + j0;
    float* orr = out_re + j0 * R;
    float* oi = out_im + j0 * R;
#pragma omp simd
    for (size_t k = 0; k < span; ++k) {
      float xr[R], xi[R];
      xr[0] = ir[k], xi[0] = ii[k];
      for (size_t r = 1; r < R; ++r) {
        const float vr = ir[k + r * stride], vi = ii[k + r * stride];
        const float wr = tw_re[(r - 1) * span + k], wi = tw_im[(r - 1) * span + k];
        xr[r] = vr * wr - vi * wi;
        xi[r] = vr * wi + vi * wr;
      }
      Butterfly<R>(xr, xi);
      for (size_t r = 0; r < R; ++r) orr[k + r * span] = xr[r], oi[k + r * span] = xi[r];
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
  if (n_points == 0 || rest != 1) throw std::invalid_argument("FFT length must factor into 2, 3, 5");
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
  const float* in_re = re;
  const float* in_im = im;
  float* out_re = work_re;
  float* out_im = work_im;
  for (const Stage& s : stages_) {
    const float* tr = twiddle_re_.data() + s.twiddle_at;
    const float* ti = twiddle_im_.data() + s.twiddle_at;
    switch (s.radix) {
      case 2: RunStage<2>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
      case 3: RunStage<3>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
      case 4: RunStage<4>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
      default: RunStage<5>(n_, s.span, tr, ti, in_re, in_im, out_re, out_im); break;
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
