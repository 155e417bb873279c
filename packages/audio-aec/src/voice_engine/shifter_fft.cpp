#include "shifter_fft.h"

#include <kiss_fftr.h>

#include <utility>

namespace sonalith::voice {

static_assert(sizeof(std::complex<float>) == sizeof(kiss_fft_cpx),
              "spectra are handed to kissfft in place");

ShifterFft::ShifterFft(size_t size)
    : size_(size),
      forward_plan_(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr)),
      inverse_plan_(kiss_fftr_alloc(static_cast<int>(size), 1, nullptr, nullptr)) {}

ShifterFft::~ShifterFft() { release(); }

ShifterFft::ShifterFft(ShifterFft&& other) noexcept
    : size_(std::exchange(other.size_, 0)),
      forward_plan_(std::exchange(other.forward_plan_, nullptr)),
      inverse_plan_(std::exchange(other.inverse_plan_, nullptr)) {}

ShifterFft& ShifterFft::operator=(ShifterFft&& other) noexcept {
  if (this != &other) {
    release();
    size_ = std::exchange(other.size_, 0);
    forward_plan_ = std::exchange(other.forward_plan_, nullptr);
    inverse_plan_ = std::exchange(other.inverse_plan_, nullptr);
  }
  return *this;
}

void ShifterFft::release() {
  kiss_fftr_free(forward_plan_);
  kiss_fftr_free(inverse_plan_);
  forward_plan_ = nullptr;
  inverse_plan_ = nullptr;
}

void ShifterFft::forward(const float* samples, std::complex<float>* spectrum) const {
  kiss_fftr(forward_plan_, samples, reinterpret_cast<kiss_fft_cpx*>(spectrum));
}

void ShifterFft::inverse(const std::complex<float>* spectrum, float* samples) const {
  kiss_fftri(inverse_plan_, reinterpret_cast<const kiss_fft_cpx*>(spectrum), samples);
}

}  // namespace sonalith::voice
