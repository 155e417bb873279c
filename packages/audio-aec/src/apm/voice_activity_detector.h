#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "group_step.h"

namespace sonalith::apm {

// Tells voiced speech from noise, noise bursts and comfort noise, one 10 ms frame of 48 kHz at
// a time, from what a level threshold cannot give: the periodicity of the frame at voice pitch
// (a normalised autocorrelation peak between 2.5 and 16 ms, of the frame low-passed to the
// voice band and decimated to 8 kHz), how far it stands above the noise floor, and whether the
// pitch holds for several frames in a row. A short hangover carries the decision across the
// dips between the voiced parts of a word.
class VoiceActivityDetector {
 public:
  VoiceActivityDetector();

  // Returns the speech probability of the frame, in [0, 1]. level_dbfs is the frame's mean
  // power in dB below full scale (the caller has it already).
  float Process(std::span<const float> frame, float level_dbfs, float noise_level_dbfs);
  float periodicity() const { return periodicity_; }

 private:
  static constexpr size_t kDecimation = 6;  // to 8 kHz; even, as the groups sum in pairs
  static constexpr size_t kFrame = 80;      // one frame at 8 kHz
  static constexpr size_t kMinLag = 20;     // 400 Hz
  static constexpr size_t kMaxLag = 128;    // 62.5 Hz
  static constexpr size_t kWindow = 160;    // 20 ms analysed per frame
  static constexpr size_t kHistory = kWindow + kMaxLag;
  static constexpr size_t kOrder = 2;
  using GroupStep = aec3::GroupStep<kOrder, kDecimation>;
  using State = GroupStep::State;

  void Decimate(std::span<const float> frame);
  float Periodicity() const;

  std::array<float, kHistory> history_{};  // oldest first
  // The two low-passes' outputs. Only every kDecimation-th output is kept, so they step a
  // group of kDecimation samples at a time.
  State state_{};
  GroupStep group_step_;
  float periodicity_ = 0.f;
  float probability_ = 0.f;
  int hangover_ = 0;
  int voiced_run_ = 0;
};

}  // namespace sonalith::apm
