#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace sonalith::apm {

// Tells voiced speech from noise, noise bursts and comfort noise, one 10 ms frame of 48 kHz at
// a time, from features that a level threshold cannot give: the periodicity of the frame at
// voice pitch (a normalised autocorrelation peak between 2.5 and 16 ms), its share of energy in
// the voice band, and how far it stands above the noise floor. A short hangover carries the
// decision across the dips between the voiced parts of a word.
class VoiceActivityDetector {
 public:
  // Returns the speech probability of the frame, in [0, 1].
  float Process(std::span<const float> frame, float noise_level_dbfs);
  float periodicity() const { return periodicity_; }

 private:
  static constexpr size_t kDecimation = 6;  // to 8 kHz
  static constexpr size_t kFrame = 80;      // one frame at 8 kHz
  static constexpr size_t kMinLag = 20;     // 400 Hz
  static constexpr size_t kMaxLag = 128;    // 62.5 Hz
  static constexpr size_t kWindow = 160;    // 20 ms analysed per frame
  static constexpr size_t kHistory = kWindow + kMaxLag;

  void Decimate(std::span<const float> frame);
  float Periodicity() const;

  std::array<float, kHistory> history_{};  // oldest first
  float lowpass_ = 0.f;
  float lowpass2_ = 0.f;
  float periodicity_ = 0.f;
  float probability_ = 0.f;
  int hangover_ = 0;
  int voiced_run_ = 0;
};

}  // namespace sonalith::apm
