#include "real_fft.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <new>

namespace sonalith::aec3 {

static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>));

RealFft::RealFft()
    : forward_(kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr)),
      inverse_(kiss_fftr_alloc(kFftSize, 1, nullptr, nullptr)) {
  if (forward_ == nullptr || inverse_ == nullptr) throw std::bad_alloc();
}

RealFft::~RealFft() {
  kiss_fftr_free(forward_);
  kiss_fftr_free(inverse_);
}

void RealFft::Forward(const std::array<float, kFftSize>& time, FftData& freq) const {
  kiss_fftr(forward_, time.data(), reinterpret_cast<kiss_fft_cpx*>(freq.data()));
}

void RealFft::Inverse(const FftData& freq, std::array<float, kFftSize>& time) const {
  kiss_fftri(inverse_, reinterpret_cast<const kiss_fft_cpx*>(freq.data()), time.data());
  constexpr float kNorm = 1.f / kFftSize;
  for (float& v : time) v *= kNorm;
}

void RealFft::ForwardPadded(const float* block, FftData& freq) const {
  std::fill(scratch_.begin(), scratch_.begin() + kBlockSize, 0.f);
  std::copy(block, block + kBlockSize, scratch_.begin() + kBlockSize);
  Forward(scratch_, freq);
}

}  // namespace sonalith::aec3
