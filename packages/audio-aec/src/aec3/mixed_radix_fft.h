#pragma once

#include <cstddef>
#include <vector>

namespace sonalith::aec3 {

// Complex forward DFT, X[k] = sum x[n] e^(-2 pi i k n / n_points), unscaled, for lengths whose
// factors are 2, 3, 4 and 5. Self-sorting (Stockham) stages over split real and imaginary
// arrays: every butterfly loop reads and writes contiguous floats, so it vectorises.
class MixedRadixFft {
 public:
  // n_points must factor into 2, 3, 4 and 5; throws std::invalid_argument otherwise.
  explicit MixedRadixFft(size_t n_points);

  size_t size() const { return n_; }

  // Transforms (re, im) in place; work_re and work_im are scratch of size() floats each.
  // The inverse transform, unscaled, is Forward with the real and imaginary arrays swapped.
  void Forward(float* re, float* im, float* work_re, float* work_im) const;

  // The same for an input whose first half [0, n / 2) or second half [n / 2, n) is zero (its
  // values are not read): a radix-4 first stage then skips the butterflies' zero inputs.
  enum class ZeroHalf { kFirst, kSecond };
  void Forward(float* re, float* im, float* work_re, float* work_im, ZeroHalf zero) const;

 private:
  struct Stage {
    size_t radix;
    size_t span;          // points already combined before this stage (Ns)
    size_t twiddle_at;    // offset of this stage's (radix - 1) x span twiddles
  };

  void RunStages(size_t first_stage, float* re, float* im, float* work_re, float* work_im) const;

  size_t n_;
  std::vector<Stage> stages_;
  std::vector<float> twiddle_re_;
  std::vector<float> twiddle_im_;
};

}  // namespace sonalith::aec3
