#include "transient/transient_settings.h"

#include <array>
#include <cmath>
#include <limits>

namespace sonalith {
namespace {

struct ModeLevels {
  double trigger_db;  // over the high band's 20 ms average
  double floor_db;    // over the high band's noise floor
  double duck_depth_db;
};

// Indexed by mode; mode 0 (off) has no levels.
constexpr std::array<ModeLevels, kTransientModeCount> kModeLevels{{
    {0.0, 0.0, 0.0},
    {30.0, 24.0, 12.0},
    {24.0, 18.0, 20.0},
    {18.0, 12.0, 30.0},
}};

constexpr double kLookaheadMs = 3.0;
constexpr double kHighBandRcSeconds = 7.957747154594768e-5;    // one-pole high-pass at 2 kHz
constexpr double kLowBandRcSeconds = 0.00015915494309189535;   // one-pole low-pass at 1 kHz
constexpr double kAverageSeconds = 0.02;
constexpr double kEnvelopeSeconds = 0.03;
constexpr double kPeakSeconds = 0.003;
constexpr double kFloorRiseDbPerSecond = 3.0;
constexpr double kSpeechRatio = 15.848931924611133;  // 12 dB
constexpr double kAttackMs = 0.5;
constexpr double kReleaseSlowSeconds = 0.025;
constexpr double kReleaseFastSeconds = 0.005;
constexpr double kFadeInMs = 5.0;
constexpr double kEndMinMs = 8.0;
constexpr double kEndMaxMs = 40.0;
constexpr double kDecayCheckMs = 6.0;
constexpr double kDecayRatio = 0.1;
constexpr double kWindowAStartMs = 0.1;
constexpr double kWindowAEndMs = 1.25;
constexpr double kEnergyRatio = 1.0;
constexpr double kSpeechHoldMs = 150.0;
constexpr double kWarmupMs = 50.0;

}  // namespace

std::uint64_t samples_for_ms(double ms, double sample_rate) {
  const double samples = std::round(ms * sample_rate / 1000.0);
  if (!(samples > 0.0)) return 0;
  // 2^64 is exactly representable; anything at or above it saturates.
  if (samples >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(samples);
}

TransientSettings derive_transient_settings(std::uint8_t mode, double fs) {
  const ModeLevels& levels = kModeLevels.at(mode);
  const double period = 1.0 / fs;
  TransientSettings s;
  s.lookahead = (fs <= kTransientMaxSampleRate) ? samples_for_ms(kLookaheadMs, fs) : 0;
  s.hp_coef = kHighBandRcSeconds / (kHighBandRcSeconds + period);
  s.lp_coef = period / (period + kLowBandRcSeconds);
  s.avg_coef = 1.0 - std::exp(-1.0 / (kAverageSeconds * fs));
  s.env_coef = 1.0 - std::exp(-1.0 / (kEnvelopeSeconds * fs));
  s.peak_decay = std::exp(-2.0 / (kPeakSeconds * fs));
  s.floor_rise = std::pow(10.0, (kFloorRiseDbPerSecond / fs) / 10.0);
  s.trigger_ratio = std::pow(10.0, levels.trigger_db / 10.0);
  s.floor_ratio = std::pow(10.0, levels.floor_db / 10.0);
  s.speech_ratio = kSpeechRatio;
  s.duck_gain = std::pow(10.0, -levels.duck_depth_db / 20.0);
  s.attack_step = (1.0 - s.duck_gain) / static_cast<double>(samples_for_ms(kAttackMs, fs));
  s.release_slow = std::exp(-1.0 / (kReleaseSlowSeconds * fs));
  s.release_fast = std::exp(-1.0 / (kReleaseFastSeconds * fs));
  s.fade_step = 1.0 / static_cast<double>(samples_for_ms(kFadeInMs, fs));
  s.end_min = samples_for_ms(kEndMinMs, fs);
  s.end_max = samples_for_ms(kEndMaxMs, fs);
  s.decay_check = samples_for_ms(kDecayCheckMs, fs);
  s.decay_ratio = kDecayRatio;
  s.window_a_start = samples_for_ms(kWindowAStartMs, fs);
  s.window_a_end = samples_for_ms(kWindowAEndMs, fs);
  const std::uint64_t attack = samples_for_ms(kAttackMs, fs);
  s.window_b_end = s.lookahead > attack ? s.lookahead - attack : 0;
  s.energy_ratio = kEnergyRatio;
  s.speech_hold = samples_for_ms(kSpeechHoldMs, fs);
  s.warmup = samples_for_ms(kWarmupMs, fs);
  return s;
}

}  // namespace sonalith
