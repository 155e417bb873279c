// The shifter's real-input FFT of one fixed even size over kissfft (analysis and synthesis frames,
// spectral envelopes), planned once and reused per frame.
#pragma once

#include <complex>
#include <cstddef>

struct kiss_fftr_state;

namespace sonalith::voice {

class ShifterFft {
 public:
  ShifterFft() = default;
  explicit ShifterFft(size_t size);
  ~ShifterFft();
  ShifterFft(ShifterFft&& other) noexcept;
  ShifterFft& operator=(ShifterFft&& other) noexcept;
  ShifterFft(const ShifterFft&) = delete;
  ShifterFft& operator=(const ShifterFft&) = delete;

  size_t size() const { return size_; }
  size_t bins() const { return size_ / 2 + 1; }

  // size() samples in, bins() bins out.
  void forward(const float* samples, std::complex<float>* spectrum) const;
  // bins() bins in, size() samples out, unnormalised (scaled by size()). The imaginary parts
  // of the DC and Nyquist bins are ignored.
  void inverse(const std::complex<float>* spectrum, float* samples) const;

 private:
  void release();

  size_t size_ = 0;
  kiss_fftr_state* forward_plan_ = nullptr;
  kiss_fftr_state* inverse_plan_ = nullptr;
};

}  // namespace sonalith::voice
