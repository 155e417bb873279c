#include "dominant_nearend_detector.h"

#include <algorithm>

#include "speech_band.h"

namespace sonalith::aec3 {
namespace {

// A dominant near end passes the linear stage nearly whole, so the stage's output keeps a
// clearly larger share of the capture than it keeps of the echo alone. Echo that the filter
// models only in part (a reverberant room, a far end of real speech) can stand well above the
// residual estimate; the share it leaves, followed while the near end is not detected, tells
// it apart from a talker. A near end must leave this many times that share, and at most
// kEnoughShare will always do.
constexpr float kShareAboveEcho = 2.f;
constexpr float kEnoughShare = 0.8f;
constexpr float kEchoShareRate = 0.02f;
// The share alone cannot tell a talker from echo the filter fails to model for a moment: the
// capture must also stand 3 dB above the echo the room's model predicts, which a talker as
// loud as the echo reaches and the model's own error in echo alone (1-2 dB) seldom does.
// Behind a filter that leaves less than kWellModelledShare of the echo, a talker shows in the
// share first, and 0.6 dB above the prediction will do.
constexpr float kAbovePredictedEcho = 2.f;
constexpr float kWellModelledShare = 0.3f;
constexpr float kAboveWellModelledEcho = 1.15f;
// The evidence is counted with a leak rather than restarted by each block that fails: in a long
// room a talker at the echo's level passes on most blocks but not on all (an echo peak under a
// syllable, the model's own error), and a count restarted by every miss seldom reached the
// trigger, nor renewed a call before its hold ran out. A block that fails takes back this many
// passes, so that echo passing on up to two blocks in three is never called.
constexpr int kMissWeight = 2;

}  // namespace

DominantNearendDetector::DominantNearendDetector(const EchoCanceller3Config& config)
    : config_(config.suppressor.dominant_nearend_detection) {}

float DominantNearendDetector::talker_share() const {
  return std::min(kEnoughShare, kShareAboveEcho * echo_share_);
}

void DominantNearendDetector::Update(const Spectrum& nearend, const Spectrum& capture,
                                     const Spectrum& echo, const Spectrum& noise,
                                     const Spectrum& predicted_echo, bool echo_path_in_doubt) {
  const float ne = SpeechBandSum(nearend), cap = SpeechBandSum(capture);
  const float ec = SpeechBandSum(echo), no = SpeechBandSum(noise);
  const bool audible = ne > config_.snr_threshold * no;
  const float required_share = talker_share();
  const float predicted = SpeechBandSum(predicted_echo);
  above_predicted_echo_ = predicted > 0.f && cap > kAbovePredictedEcho * predicted;
  const float margin =
      echo_share_ < kWellModelledShare ? kAboveWellModelledEcho : kAbovePredictedEcho;
  const bool beyond_echo = cap > margin * predicted;
  // A call starts where a talker's voice stands above the residual echo and the noise: in the
  // lowest bin both estimates hold what a voice barely reaches (the far end's fundamental and
  // the room's low end, a rumble the capture was not high-passed of). Whether the echo
  // dominates again, which ends it, is read over the whole band.
  const float voice = SpeechBandSumAboveLowestBin(nearend);
  const bool above_residual = voice > config_.enr_threshold * SpeechBandSumAboveLowestBin(echo);
  const bool voice_audible = voice > config_.snr_threshold * SpeechBandSumAboveLowestBin(noise);
  if (above_residual && voice_audible && ne > required_share * cap && beyond_echo) {
    if (++trigger_ >= config_.trigger_threshold) {
      hold_ = config_.hold_duration;
      trigger_ = config_.trigger_threshold;
    }
  } else {
    trigger_ = std::max(0, trigger_ - kMissWeight);
    // A filter still predicting echo into a silent capture leaves more than the capture. A
    // capture beyond the echo the room's model predicts may hold a talker not called yet: what
    // the filter leaves of it says nothing about the echo, and would raise the bar for the rest
    // of the talk. For the same reason the share is learned only where the whole band stands
    // above the noise: read above its lowest bin, a talker's soft first syllables passed, and
    // taught the share as echo before the call they were leading to.
    const float share = std::min(1.f, ne / (cap + 1.f));
    const bool room_echo_only = predicted <= 0.f || !beyond_echo;
    if (audible && hold_ == 0 && room_echo_only) {
      echo_share_ += kEchoShareRate * (share - echo_share_);
    }
  }
  if (ec > config_.enr_exit_threshold * ne) hold_ = 0;
  if (hold_ > 0 && trigger_ == 0) --hold_;
  // After the echo path has moved, the filter and the room's model still follow the old path:
  // the new path's echo stands above what they predict and leaves the linear stage whole, as a
  // talker would. While the delay search sees the echo elsewhere, that is the likelier reading.
  if (echo_path_in_doubt) {
    trigger_ = 0;
    hold_ = 0;
  }
}

}  // namespace sonalith::aec3
