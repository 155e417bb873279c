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

// Separate partial sums, so that each addition need not wait for the one before it.
constexpr size_t kPartialSums = 16;

// One step of the two one-pole low-passes in double, for deriving the group maps.
void LowpassStep(std::array<double, 2>& state, double x) {
  state[0] += kLowpassCoefficient * (x - state[0]);
  state[1] += kLowpassCoefficient * (state[0] - state[1]);
}

}  // namespace

VoiceActivityDetector::VoiceActivityDetector() {
  // Each entry of the group maps is the response of the low-passes to one unit state or one
  // unit input over a group of samples.
  for (size_t c = 0; c < kOrder; ++c) {
    std::array<double, kOrder> state{};
    state[c] = 1.0;
    for (size_t k = 0; k < kDecimation; ++k) LowpassStep(state, 0.0);
    for (size_t r = 0; r < kOrder; ++r) group_step_.state_from_state[c][r] = static_cast<float>(state[r]);
  }
  for (size_t i = 0; i < kDecimation; ++i) {
    std::array<double, kOrder> state{};
    for (size_t k = 0; k < kDecimation; ++k) LowpassStep(state, k == i ? 1.0 : 0.0);
    for (size_t r = 0; r < kOrder; ++r) group_step_.state_from_input[i][r] = static_cast<float>(state[r]);
  }
}

void VoiceActivityDetector::Decimate(std::span<const float> frame) {
  std::copy(history_.begin() + kFrame, history_.end(), history_.begin());
  float* out = history_.data() + kHistory - kFrame;
  State s = state_;
  size_t i = 0, j = 0;
  for (; j < kFrame && i + kDecimation <= frame.size(); ++j, i += kDecimation) {
    group_step_.Advance(frame.data() + i, s);
    out[j] = s[1];
  }
  // A frame shorter than kFrame groups ends in a part of a group, which only moves the
  // low-passes; past kFrame groups nothing is read.
  for (; j < kFrame && i < frame.size(); ++i) {
    s[0] += kLowpassCoefficient * (frame[i] - s[0]);
    s[1] += kLowpassCoefficient * (s[0] - s[1]);
  }
  state_ = s;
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
    const float* y = x - lag;
    float partial[kPartialSums] = {};
    static_assert(kWindow % kPartialSums == 0);
    for (size_t n = 0; n < kWindow; n += kPartialSums) {
#pragma omp simd
      for (size_t l = 0; l < kPartialSums; ++l) partial[l] += x[n + l] * y[n + l];
    }
    float c = 0.f;
    for (float p : partial) c += p;
    if (c > 0.f && lagged > 0.f) best = std::max(best, c / std::sqrt(energy * lagged));
    if (lag == kMaxLag) break;
    // Next lag: the window reaches one sample further back and drops its newest sample.
    const float enters = x[-static_cast<long>(lag) - 1];
    const float leaves = x[kWindow - 1 - lag];
    lagged = std::max(0.f, lagged + enters * enters - leaves * leaves);
  }
  return best;
}

float VoiceActivityDetector::Process(std::span<const float> frame, float level_dbfs,
                                     float noise_level_dbfs) {
  Decimate(frame);
  const float snr_db = level_dbfs - noise_level_dbfs;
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
