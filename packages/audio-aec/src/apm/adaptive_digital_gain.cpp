#include "adaptive_digital_gain.h"

#include <algorithm>
#include <cmath>

namespace sonalith::apm {
namespace {

constexpr float kFramesPerSecond = 100.f;
// Speech peaks lie about this far above its RMS level; the headroom is counted from the peaks.
constexpr float kCrestFactorDb = 15.f;
// Speech probability from which a frame moves the speech level estimate.
constexpr float kConfidentSpeech = 0.9f;
// The speech level follows confident frames with a time constant of about one second of speech;
// over the first half second it is their plain average, so that a first talker is met soon and
// no single frame sets the level.
constexpr float kLevelRate = 0.01f;
constexpr int kFirstSpeechFrames = 50;
constexpr float kDigitalSilenceDbfs = -100.f;
// Frames in a row without far-end-only activity before the near end counts as talking alone.
constexpr int kNearEndFrames = 10;
// What a far-end-only frame lets through is remembered for two seconds, falling by 5 dB per
// second; a voice must stand this far above it.
constexpr int kResidueMemoryFrames = 200;
constexpr float kResidueDecayDbPerFrame = 0.05f;
constexpr float kAboveResidueDb = 6.f;
// Quieter frames are not taken for a talker, however voiced: a residue, not a voice to level.
constexpr float kMinSpeechDbfs = -70.f;
// Confident near-end speech frames (a quarter second) before any gain applies: a burst of echo
// the canceller briefly let through as near end must not arm a gain that then lifts all the
// echo after it. The gain starts from what their level asks, if that is less than the initial
// gain: set from the first confident frame alone, a loud first syllable cut the gain for the
// whole talk, which then climbed back at the limited rate.
constexpr int kArmingFrames = 25;
constexpr float kLimiterCeiling = 0.99f;
constexpr float kLimiterRelease = 0.999f;

float LevelDbfs(std::span<const float> frame) {
  // Separate partial sums, so that each addition need not wait for the one before it.
  constexpr size_t kPartialSums = 4;
  double partial[kPartialSums] = {};
  size_t i = 0;
  for (; i + kPartialSums <= frame.size(); i += kPartialSums) {
    for (size_t l = 0; l < kPartialSums; ++l) {
      partial[l] += static_cast<double>(frame[i + l]) * frame[i + l];
    }
  }
  double e = 0.0;
  for (; i < frame.size(); ++i) e += static_cast<double>(frame[i]) * frame[i];
  for (double p : partial) e += p;
  return static_cast<float>(10.0 * std::log10(e / static_cast<double>(frame.size()) + 1e-12));
}

}  // namespace

void AdaptiveDigitalGain::Configure(
    const AudioProcessing::Config::GainController2::AdaptiveDigital& config) {
  const bool restart = !configured_ || config.initial_gain_db != config_.initial_gain_db;
  config_ = config;
  configured_ = true;
  if (restart) {
    gain_db_ = std::clamp(config_.initial_gain_db, 0.f, config_.max_gain_db);
    // Until speech has been heard, the level is the one the initial gain is right for.
    speech_level_dbfs_ = -config_.headroom_db - kCrestFactorDb - config_.initial_gain_db;
    speech_frames_ = 0;
  }
  gain_db_ = std::min(gain_db_, config_.max_gain_db);
}

// Minimum statistics: the floor is the quietest non-speech frame level of the last
// kNoiseSegments segments, so that it follows a rising noise within a couple of seconds while
// bursts shorter than that never reach it. Digital silence says nothing about the noise.
void AdaptiveDigitalGain::UpdateNoiseLevel(float level_dbfs, bool speech) {
  if (speech || level_dbfs < kDigitalSilenceDbfs) return;
  segment_min_dbfs_ = std::min(segment_min_dbfs_, level_dbfs);
  if (++segment_frames_ >= kNoiseSegmentFrames) {
    segment_minima_[next_segment_] = segment_min_dbfs_;
    next_segment_ = (next_segment_ + 1) % kNoiseSegments;
    segment_min_dbfs_ = kNoLevel;
    segment_frames_ = 0;
  }
  float floor = segment_min_dbfs_;
  for (float m : segment_minima_) floor = std::min(floor, m);
  noise_level_dbfs_ = floor;
}

float AdaptiveDigitalGain::TargetGainDb() const {
  float target = -config_.headroom_db - kCrestFactorDb - speech_level_dbfs_;
  target = std::min(target, config_.max_output_noise_level_dbfs - noise_level_dbfs_);
  return std::clamp(target, 0.f, config_.max_gain_db);
}

void AdaptiveDigitalGain::Process(std::span<float> frame, bool far_end_only) {
  const float level = LevelDbfs(frame);
  const float speech_probability = vad_.Process(frame, level, noise_level_dbfs_);
  const bool speech = speech_probability > 0.f;
  UpdateNoiseLevel(level, speech);

  // What the canceller leaves of the far end is not the talker to be levelled: only once the
  // near end has been free of far-end-only frames for a while does anything move.
  near_end_frames_ = far_end_only ? 0 : std::min(near_end_frames_ + 1, kNearEndFrames);
  const bool near_end = near_end_frames_ >= kNearEndFrames;
  // The loudest residue of recent far-end-only frames: soon after them, a voice counts only
  // when it stands clearly above what the canceller let through of the far end.
  if (far_end_only) {
    residue_dbfs_ = std::max(residue_dbfs_ - kResidueDecayDbPerFrame, level);
    frames_since_far_end_ = 0;
  } else if (frames_since_far_end_ < kResidueMemoryFrames) {
    ++frames_since_far_end_;
    residue_dbfs_ -= kResidueDecayDbPerFrame;
  }
  const bool above_residue = frames_since_far_end_ >= kResidueMemoryFrames ||
                             level >= residue_dbfs_ + kAboveResidueDb;
  if (near_end && above_residue && speech_probability >= kConfidentSpeech &&
      level >= kMinSpeechDbfs) {
    const float rate = speech_frames_ < kFirstSpeechFrames
                           ? 1.f / static_cast<float>(speech_frames_ + 1)
                           : kLevelRate;
    // Averaged as power, as loudness goes: the weak ends of voiced sounds must not pull the
    // level of a talker down. The first confident frame replaces the assumed level.
    const float power = std::pow(10.f, level / 10.f);
    speech_power_ += rate * (power - speech_power_);
    speech_level_dbfs_ = 10.f * std::log10(speech_power_ + 1e-12f);
    // Counted only as far as it matters, so that a call of any length cannot overflow it.
    speech_frames_ = std::min(speech_frames_ + 1, kFirstSpeechFrames);
    // The talk starts from the initial gain, or from less if it needs less.
    if (speech_frames_ == kArmingFrames) gain_db_ = std::min(gain_db_, TargetGainDb());
  }

  const bool armed = speech_frames_ >= kArmingFrames;
  if (near_end && armed) {
    const float step = config_.max_gain_change_db_per_second / kFramesPerSecond;
    const float change = std::clamp(TargetGainDb() - gain_db_, -step, step);
    // Only speech may raise the gain; anything may lower it (a rising noise floor).
    if (change < 0.f || speech) gain_db_ += change;
  }

  // Nothing is lifted before a talker has been heard: the initial gain is where the control
  // starts for the first words, not a gain for the noise and echo before them.
  const float gain = armed ? std::pow(10.f, gain_db_ / 20.f) : 1.f;
  // Interpolated across the frame so that gain changes do not click.
  const float increment = (gain - applied_gain_) / static_cast<float>(frame.size());
  // Held in a local, so that the samples written cannot be taken to alias it; a steady gain
  // is a plain product, and unity none at all.
  float applied = applied_gain_;
  if (increment != 0.f) {
    for (float& v : frame) {
      applied += increment;
      v *= applied;
    }
  } else if (applied != 1.f) {
    for (float& v : frame) v *= applied;
  }
  applied_gain_ = gain;
}

void Limiter::Process(std::span<float> frame) {
  // At unity gain a frame inside the ceiling passes untouched and leaves the gain at unity:
  // the per-sample recursion below would change nothing.
  if (gain_ == 1.f) {
    float peak = 0.f;
#pragma omp simd reduction(max : peak)
    for (size_t i = 0; i < frame.size(); ++i) peak = std::max(peak, std::fabs(frame[i]));
    if (peak <= kLimiterCeiling) return;
  }
  for (float& v : frame) {
    const float peak = std::fabs(v) * gain_;
    if (peak > kLimiterCeiling) gain_ = kLimiterCeiling / std::fabs(v);
    v *= gain_;
    gain_ = std::min(1.f, 1.f - (1.f - gain_) * kLimiterRelease);
  }
}

}  // namespace sonalith::apm
