#include "voice_activity_detector.h"

#include <algorithm>
#include <cmath>

namespace sonalith::apm {
namespace {

// Voiced speech keeps a normalised autocorrelation well above this at its pitch period; white,
// low-passed and babble-free noise stay below it.
constexpr float kVoicedPeriodicity = 0.6f;
constexpr float kSurelyVoiced = 0.8f;
// Voiced frames in a row (30 ms) before the frame counts as speech with confidence.
constexpr int kConfidentRun = 3;
// A voiced frame must stand this far above the noise floor to count.
constexpr float kMinSnrDb = 6.f;
// Frames after the last voiced one that still count as speech, at reduced confidence.
constexpr int kHangoverFrames = 8;
constexpr float kHangoverProbability = 0.6f;
// Two one-pole low-passes at about 3.4 kHz before taking every sixth sample.
constexpr float kLowpassCoefficient = 0.36f;

float LevelDbfs(std::span<const float> frame) {
  double e = 0.0;
  for (float v : frame) e += static_cast<double>(v) * v;
  return static_cast<float>(10.0 * std::log10(e / static_cast<double>(frame.size()) + 1e-12));
}

}  // namespace

void VoiceActivityDetector::Decimate(std::span<const float> frame) {
  std::copy(history_.begin() + kFrame, history_.end(), history_.begin());
  float* out = history_.data() + kHistory - kFrame;
  for (size_t i = 0, j = 0; i < frame.size() && j < kFrame; ++i) {
    lowpass_ += kLowpassCoefficient * (frame[i] - lowpass_);
    lowpass2_ += kLowpassCoefficient * (lowpass_ - lowpass2_);
    if (i % kDecimation == kDecimation - 1) out[j++] = lowpass2_;
  }
}

float VoiceActivityDetector::Periodicity() const {
  const float* x = history_.data() + kMaxLag;  // the newest kWindow samples
  float energy = 0.f;
  for (size_t n = 0; n < kWindow; ++n) energy += x[n] * x[n];
  if (energy <= 0.f) return 0.f;
  // Energy of the lagged window, updated as the lag grows by one.
  float lagged = 0.f;
  for (size_t n = 0; n < kWindow; ++n) lagged += x[n - kMinLag] * x[n - kMinLag];
  float best = 0.f;
  for (size_t lag = kMinLag; lag <= kMaxLag; ++lag) {
    float c = 0.f;
    const float* y = x - lag;
#pragma omp simd reduction(+ : c)
    for (size_t n = 0; n < kWindow; ++n) c += x[n] * y[n];
    if (c > 0.f && lagged > 0.f) best = std::max(best, c / std::sqrt(energy * lagged));
    if (lag == kMaxLag) break;
    // Next lag: the window reaches one sample further back and drops its newest sample.
    const float enters = x[-static_cast<long>(lag) - 1];
    const float leaves = x[kWindow - 1 - lag];
    lagged = std::max(0.f, lagged + enters * enters - leaves * leaves);
  }
  return best;
}

float VoiceActivityDetector::Process(std::span<const float> frame, float noise_level_dbfs) {
  Decimate(frame);
  const float snr_db = LevelDbfs(frame) - noise_level_dbfs;
  // A frame too close to the noise to count is not searched for a pitch.
  periodicity_ = snr_db >= kMinSnrDb ? Periodicity() : 0.f;
  const bool voiced = periodicity_ >= kVoicedPeriodicity && snr_db >= kMinSnrDb;
  voiced_run_ = voiced ? voiced_run_ + 1 : 0;
  if (voiced_run_ >= kConfidentRun) {
    hangover_ = kHangoverFrames;
    const float strength = std::clamp((periodicity_ - kVoicedPeriodicity) /
                                          (kSurelyVoiced - kVoicedPeriodicity), 0.f, 1.f);
    probability_ = 0.9f + 0.1f * strength;
  } else if (voiced) {
    // A single periodic-looking frame happens in noise too; a voice keeps its pitch.
    probability_ = kHangoverProbability;
  } else if (hangover_ > 0) {
    --hangover_;
    probability_ = kHangoverProbability;
  } else {
    probability_ = 0.f;
  }
  return probability_;
}

}  // namespace sonalith::apm
