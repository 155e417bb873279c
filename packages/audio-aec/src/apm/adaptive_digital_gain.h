#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "audio_processing.h"
#include "voice_activity_detector.h"

namespace sonalith::apm {

// Brings speech towards a level below full scale by the configured headroom. A voice-activity
// detector picks the frames that are speech; only confident ones move the speech level
// estimate, and only speech frames may raise the gain, so residual echo, noise bursts and
// comfort noise are never lifted by a gain they caused. A noise floor estimate caps the gain
// where it would lift the noise above the configured output noise level. The gain moves
// towards its target at no more than the configured rate, and holds while the caller reports
// that the far end talks without the near end. No gain applies before a quarter second of
// confident near-end speech has been heard, and the gain starts from what that quarter second's
// level asks. A limiter follows it.
class AdaptiveDigitalGain {
 public:
  AdaptiveDigitalGain() { segment_minima_.fill(kNoLevel); }
  void Configure(const AudioProcessing::Config::GainController2::AdaptiveDigital& config);
  // far_end_only: the echo canceller hears the far end and no near-end speech.
  void Process(std::span<float> frame, bool far_end_only);
  float gain_db() const { return gain_db_; }
  float speech_level_dbfs() const { return speech_level_dbfs_; }
  float noise_level_dbfs() const { return noise_level_dbfs_; }

 private:
  void UpdateNoiseLevel(float level_dbfs, bool speech);
  float TargetGainDb() const;

  AudioProcessing::Config::GainController2::AdaptiveDigital config_;
  bool configured_ = false;
  VoiceActivityDetector vad_;
  float gain_db_ = 0.f;
  float speech_level_dbfs_ = -50.f;
  int speech_frames_ = 0;
  float speech_power_ = 0.f;
  int near_end_frames_ = 0;
  float residue_dbfs_ = -120.f;
  int frames_since_far_end_ = 1 << 20;
  static constexpr int kNoiseSegments = 8;
  static constexpr int kNoiseSegmentFrames = 25;
  static constexpr float kNoLevel = 0.f;
  std::array<float, kNoiseSegments> segment_minima_;
  float segment_min_dbfs_ = kNoLevel;
  int segment_frames_ = 0;
  size_t next_segment_ = 0;
  // Until a first noise frame is heard the floor is assumed low, which caps no gain.
  float noise_level_dbfs_ = -90.f;
  float applied_gain_ = 1.f;
};

// Keeps every sample inside full scale with an instant attack and a smooth release.
class Limiter {
 public:
  void Process(std::span<float> frame);

 private:
  float gain_ = 1.f;
};

}  // namespace sonalith::apm
