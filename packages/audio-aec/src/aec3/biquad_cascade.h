#pragma once

#include <array>
#include <cstddef>

namespace sonalith::aec3 {

// Second-order sections in series (transposed direct form II). Used for the decimators'
// anti-aliasing low-pass and for the capture high-pass.
struct BiquadCoefficients {
  float b0, b1, b2, a1, a2;
};

template <size_t kSections>
class BiquadCascade {
 public:
  using Coefficients = BiquadCoefficients;

  explicit BiquadCascade(const std::array<Coefficients, kSections>& sections)
      : sections_(sections) {}

  void Process(const float* in, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      float x = in[i];
      for (size_t s = 0; s < kSections; ++s) {
        const Coefficients& c = sections_[s];
        State& st = state_[s];
        float y = c.b0 * x + st.z1;
        st.z1 = c.b1 * x - c.a1 * y + st.z2;
        st.z2 = c.b2 * x - c.a2 * y;
        x = y;
      }
      out[i] = x;
    }
  }

 private:
  struct State {
    float z1 = 0.f, z2 = 0.f;
  };
  std::array<Coefficients, kSections> sections_;
  std::array<State, kSections> state_{};
};

// Bilinear-transform designs after the audio-EQ cookbook. The coefficients fit any cascade.
struct BiquadDesign {
  static BiquadCoefficients LowPass(double cutoff_hz, double rate_hz, double q);
  static BiquadCoefficients HighPass(double cutoff_hz, double rate_hz, double q);
};

}  // namespace sonalith::aec3
