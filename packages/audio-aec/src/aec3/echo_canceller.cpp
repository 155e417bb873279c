#include "echo_canceller.h"

#include <algorithm>
#include <cmath>

#include "block_energy.h"
#include "full_scale_sample.h"
#include "partition_profile.h"
#include "speech_band.h"

namespace sonalith::aec3 {
namespace {

// Longest echo delay the alignment can follow.
constexpr size_t kMaxDelaySamples = 512 * kSampleRateHz / 1000;
constexpr double kHighPassCutoffHz = 80.0;
constexpr double kButterworthQ = 0.70710678;
// The configuration's headroom is counted at 16 kHz.
constexpr size_t kConfigRateRatio = kSampleRateHz / 16000;
// A capture sample this close to full scale (16-bit scale) counts as clipped.
constexpr float kSaturationLevel = 32000.f;
// The linear stage counts as converged in a block whose error keeps at most this share of the
// capture energy: 6 dB of cancellation, the most the per-bin ERLE limits let the estimates
// reach, so a block that cancels less cannot tell how much echo the suppressor still faces.
constexpr float kConvergedErrorShare = 0.25f;
// The adaptive filter's response is read for the alignment once it has run this long (blocks)
// since the last realignment and leaves at most this share of the capture energy (about 1.5 dB
// of cancellation: even a filter that holds only the start of the echo shows where it is).
constexpr int kConfirmBlocks = 60;
constexpr float kConfirmErrorShare = 0.7f;
// The response may move the alignment later than the delay estimate's own by one block at
// most. In a reverberant room a later partition often outweighs the first ones by chance, and
// read as the echo's start it walks the alignment past that start, where the filter no longer
// sees it and cannot bring the alignment back. The estimate itself is seldom early.
constexpr int kMostConfirmedLaterBlocks = 1;
// Partitions after the peak needed to read a decay from. Once the filter is read, every block
// gives a reading, each from a noisy partition profile: they are averaged over about 20 blocks,
// starting from the configured decay.
constexpr size_t kMinDecayPartitions = 4;
constexpr float kDecaySmoothing = 0.05f;
// The detector calls the near end dominant this many blocks after it starts talking, at most
// (its trigger count plus the smoothing of the near-end power).
constexpr int kNearendOnsetBlocks = 20;
// The filter's convergence measure holds a near end's energy for about three of its time
// constants (20 blocks each) after the detector lets go of it.
constexpr int kNearendAfterglowBlocks = 60;
// The most of the echo alone a filter may leave and still count as converged: the subtractor's
// test (3 dB of cancellation).
constexpr float kConvergedEchoShare = 0.5f;
// The room's model learns on every block of echo alone for its first second of far end; after
// that, only from blocks the filter explains or whose capture stays within 3 dB of the model's
// prediction, so that a talker the detector has not yet caught teaches it little. A block the
// filter, though converged, lets through as it would a talker is not explained by it.
constexpr int kRoomTrainingBlocks = 200;
constexpr float kRoomLearningMargin = 2.f;
// What the near-end detector weighs the capture against until the room is learned.
constexpr Spectrum kNothingPredicted{};
// Once the room is learned, the residual estimate may stand at most this many times above the
// echo its model predicts: the margin the near-end detector allows the model's own error.
constexpr float kResidualAbovePrediction = 2.f;
// While the detector calls the near end dominant, the suppressor weighs it against the
// prediction itself. The margin is what makes the detector's call sure; kept in the suppressor's
// estimate too, it weighs the talker against twice the echo the room gives. In a long room, where
// the filter removes little and a talker stands a few dB above the echo, that took 2-4 dB more
// of the talker. A wrong call costs more in turn: after the echo path jumps, while the model
// still predicts the echo at the old delay, more of the new path's echo comes through.
constexpr float kResidualAbovePredictionWhileNearend = 1.f;
// The echo a passing talker is weighed against is what the room returns less what the linear
// stage removed; at least this share of the room's echo, since a filter adapting to the talker
// removes some of the talker too (at 0.15, up to 7 dB more of the echo came through).
constexpr float kLeastEchoLeftWhileTalkerPasses = 0.3f;
// The steady prediction's block-to-block scatter is smoothed out over about 100 ms (20 blocks);
// the capture it is weighed against keeps the near end's quicker smoothing, so that a
// syllable's onset shows at once.
constexpr float kSteadyEchoSmoothing = 0.05f;
// The linear filter is copied as a model of the echo path only once no call and no talker
// counting towards one has been seen for this long: a talk's first syllables pass before the
// detector counts them, and the filter adapts to them.
constexpr int kBlocksWithoutCallBeforeCopy = 32;
// A talker in a call's hold stands clearly above the room's steady echo, which the echo in the
// far end's pauses, where the copied filter explains little of it, seldom reaches.
constexpr float kTalkerAboveSteadyEcho = 2.f;
// ... and above the noise.
constexpr float kTalkerAboveNoise = 4.f;
// A talk's phrases come within half a second of each other: for this long after a call, a
// talker returning before the detector calls again is weighed with the call's thresholds ...
constexpr int kTalkerReturnsAfterCallBlocks = 100;
// ... where the capture has also stood 3 dB above the room's steady echo over the last 150 ms
// (30 blocks). After the echo path moves, while the filter copy and the room's model still
// follow the old one, echo at the new delay passes their tests on single syllables, but seldom
// keeps the capture that far above what the room returns for that long.
constexpr float kSustainedSmoothing = 0.033f;
constexpr float kSustainedAboveSteadyEcho = 2.f;
// The share of the capture the output keeps follows over about 50 ms.
constexpr float kKeptSmoothing = 0.2f;
// Render counts as heard for the longest delay plus the reverberation of a live room after it
// stops.
constexpr int kRenderHangoverBlocks =
    static_cast<int>((kMaxDelaySamples + kSampleRateHz / 2) / kBlockSize);

size_t PartitionsFor(size_t config_blocks) {
  float seconds = static_cast<float>(config_blocks) * kConfigBlockSeconds;
  return static_cast<size_t>(std::ceil(seconds * kSampleRateHz / kBlockSize - 1e-3f));
}

float Sum(const Spectrum& power) { return std::accumulate(power.begin(), power.end(), 0.f); }

float MeanSquare(const float* x, size_t n) {
  return Energy(x, n) / static_cast<float>(n);
}

}  // namespace

std::unique_ptr<EchoCanceller> EchoCanceller::Create(const Params& params, const char** error) {
  const char* problem = nullptr;
  if (params.capture_rate_hz != kSampleRateHz || params.render_rate_hz != kSampleRateHz) {
    problem = "only 48000 Hz is supported";
  } else if (params.capture_channels != 1 || params.render_channels != 1) {
    problem = "only one capture and one render channel are supported";
  } else if (params.noise_suppression) {
    problem = "noise suppression is not available in this canceller";
  } else if (params.gain_control) {
    problem = "gain control is not available in this canceller";
  } else if (params.initial_delay_ms && (*params.initial_delay_ms < 0 ||
                                         *params.initial_delay_ms > 500)) {
    problem = "initial delay out of range";
  } else {
    EchoCanceller3Config copy = params.config;
    if (!EchoCanceller3Config::Validate(&copy)) problem = "invalid echo canceller configuration";
  }
  if (problem != nullptr) {
    if (error != nullptr) *error = problem;
    return nullptr;
  }
  return std::unique_ptr<EchoCanceller>(new EchoCanceller(params));
}

EchoCanceller::EchoCanceller(const Params& params)
    : config_(params.config),
      num_partitions_(PartitionsFor(params.config.filter.refined.length_blocks)),
      delay_estimator_(config_),
      render_buffer_(num_partitions_, kMaxDelaySamples),
      subtractor_(config_, num_partitions_),
      erle_(config_),
      residual_echo_(config_),
      nearend_detector_(config_),
      echo_path_snapshot_(num_partitions_),
      suppression_gain_(config_),
      comfort_noise_(config_.comfort_noise.noise_floor_dbfs) {
  measured_decay_ = residual_echo_.tail_decay();
  if (params.high_pass_filter) {
    high_pass_.emplace(std::array{CaptureHighPass()});
    render_high_pass_.emplace(std::array{CaptureHighPass()});
  }
  if (params.initial_delay_ms) {
    size_t samples = static_cast<size_t>(*params.initial_delay_ms) * kSampleRateHz / 1000;
    render_buffer_.SetDelayBlocks(samples / kBlockSize, fft_);
  }
}

BiquadCoefficients EchoCanceller::CaptureHighPass() {
  return BiquadDesign::HighPass(kHighPassCutoffHz, kSampleRateHz, kButterworthQ);
}

Status EchoCanceller::HandleRender(std::span<const float> frame) {
  if (frame.size() != kFrameSize) return {"render frame must hold 480 samples"};
  render_queue_.Push(frame);
  return {};
}

Status EchoCanceller::ProcessCapture(std::span<const float> input, bool /*level_changed*/,
                                     std::span<float> output, Metrics* metrics) {
  if (input.size() != kFrameSize || output.size() != kFrameSize) {
    return {"capture frame must hold 480 samples"};
  }
  const float* render = render_queue_.Pop();
  for (size_t i = 0; i < kFrameSize; ++i) {
    render_scaled_[i] = FullScaleSample(render[i]) * kSampleScale;
    capture_scaled_[i] = FullScaleSample(input[i]) * kSampleScale;
  }
  if (high_pass_) high_pass_->Process(capture_scaled_.data(), capture_scaled_.data(), kFrameSize);
  if (render_high_pass_) {
    render_high_pass_->Process(render_scaled_.data(), render_filtered_.data(), kFrameSize);
  } else {
    render_filtered_ = render_scaled_;
  }
  const float in_energy = MeanSquare(capture_scaled_.data(), kFrameSize);
  for (size_t b = 0; b < kBlocksPerFrame; ++b) {
    ProcessBlock(render_scaled_.data() + b * kBlockSize, render_filtered_.data() + b * kBlockSize,
                 capture_scaled_.data() + b * kBlockSize);
  }
  const float out_energy = MeanSquare(capture_scaled_.data(), kFrameSize);
  kept_share_ += kKeptSmoothing * (out_energy / (in_energy + 1.f) - kept_share_);
  for (size_t i = 0; i < kFrameSize; ++i) output[i] = capture_scaled_[i] / kSampleScale;
  if (metrics != nullptr) *metrics = GetMetrics();
  return {};
}

EchoCanceller::Metrics EchoCanceller::GetMetrics() const {
  Metrics m;
  m.echo_return_loss = erl_.erl_db();
  m.echo_return_loss_enhancement = erle_.fullband_db();
  if (auto d = delay_estimator_.delay_samples()) {
    const float confirmed =
        *d + static_cast<float>(confirmed_offset_blocks_ * static_cast<int>(kBlockSize));
    m.delay_ms = static_cast<int>(std::lround(std::max(0.f, confirmed) * 1000.f / kSampleRateHz));
  }
  return m;
}

void EchoCanceller::UpdateAlignment() {
  auto delay = delay_estimator_.delay_samples();
  if (!delay) return;
  // The filter starts a little before the echo so that it also sees the pre-ringing of the
  // estimate.
  const float headroom =
      static_cast<float>(config_.delay.delay_headroom_samples * kConfigRateRatio);
  const float lead = *delay - headroom;
  const int base = lead <= 0.f ? 0 : static_cast<int>(lead) / static_cast<int>(kBlockSize);
  const int current = static_cast<int>(render_buffer_.delay_blocks());
  if (!followed_estimate_ || *followed_estimate_ != *delay) {
    followed_estimate_ = *delay;
    blocks_since_realignment_ = 0;
    // Within the hysteresis the current alignment still covers the echo's start: keep it.
    const float offset = *delay - static_cast<float>(current * static_cast<int>(kBlockSize));
    const float hysteresis =
        static_cast<float>((config_.delay.hysteresis_limit_blocks + 1) * kBlockSize);
    confirmed_offset_blocks_ = offset >= headroom && offset < hysteresis ? current - base : 0;
  }
  const int target = std::clamp(base + confirmed_offset_blocks_, 0,
                                static_cast<int>(render_buffer_.max_delay_blocks()));
  if (target == current) return;
  Realign(current, target);
}

// The tail is held through a move for as long as the alignment waits before it reads the filter
// again. While the near end dominates, the filter's last partition holds the talker's
// misadaptation as much as the room's tail: it is not held through the move then.
void EchoCanceller::Realign(int current_blocks, int target_blocks) {
  render_buffer_.SetDelayBlocks(static_cast<size_t>(target_blocks), fft_);
  const int hold_blocks = nearend_detector_.is_nearend_state() ? 0 : kConfirmBlocks;
  subtractor_.ShiftForDelayChange(target_blocks - current_blocks, hold_blocks,
                                  residual_echo_.tail_decay());
  echo_path_snapshot_.ShiftForDelayChange(target_blocks - current_blocks);
}

// The echo power of the partitions after the peak falls as the room's reverberation does:
// its slope, per block, tells the residual estimate how long the tail beyond the filter rings.
void EchoCanceller::MeasureReverbDecay(size_t peak, size_t n) {
  const size_t first = peak + 1, last = n - 1;
  if (last < first + kMinDecayPartitions) return;
  const float start = partition_energy_[first], end = partition_energy_[last];
  if (!(start > 0.f) || !(end > 0.f) || end >= start) return;
  const float per_block = std::pow(end / start, 1.f / static_cast<float>(last - first));
  measured_decay_ += kDecaySmoothing * (per_block - measured_decay_);
  residual_echo_.SetMeasuredDecay(measured_decay_);
}

// The matched filters see the echo decimated and through a short window; the adaptive filter
// sees all of it. Once it explains part of the capture, its partition profile says where the
// echo starts (see ReadPartitionProfile).
void EchoCanceller::ConfirmAlignment() {
  if (!followed_estimate_ || ++blocks_since_realignment_ < kConfirmBlocks ||
      subtractor_.error_share() > kConfirmErrorShare) {
    return;
  }
  const AdaptiveFirFilter& filter = subtractor_.better_filter();
  const size_t n = std::min(filter.num_partitions(), partition_energy_.size());
  for (size_t p = 0; p < n; ++p) {
    partition_energy_[p] = filter.PartitionEchoPower(p, subtractor_.render_power());
  }
  const PartitionProfileReading reading =
      ReadPartitionProfile(std::span<const float>(partition_energy_.data(), n));
  MeasureReverbDecay(reading.peak, n);
  const int correction = reading.correction;
  if (correction == 0) return;
  const int current = static_cast<int>(render_buffer_.delay_blocks());
  if (current + correction < 0 ||
      current + correction > static_cast<int>(render_buffer_.max_delay_blocks())) {
    return;
  }
  if (correction > 0 && confirmed_offset_blocks_ + correction > kMostConfirmedLaterBlocks) return;
  confirmed_offset_blocks_ += correction;
  blocks_since_realignment_ = 0;
  Realign(current, current + correction);
}

bool EchoCanceller::RoomLearned() const {
  return room_model_.learned_blocks() >= kRoomTrainingBlocks;
}

// A capture that stands clearly above the echo the room's model predicts is a talker the
// detector has not yet caught (it takes a dozen blocks, and the share it asks for can miss a
// talker's first syllables): its blocks do not count against the filter either, so that the
// detector, once it calls the talker, finds the filter still converged. Behind a filter that
// leaves more of the echo than a converged one may, the excess is as likely echo it misses.
bool EchoCanceller::TalkerBeforeDetection() const {
  return nearend_detector_.above_predicted_echo() &&
         nearend_detector_.echo_share() < kConvergedEchoShare;
}

// Once the room is learned, its model bounds the residual estimate from both sides.
// - Above: in a reverberant room the estimate runs high. Without a usable filter it falls back
//   to the echo path's gain over the render's envelope, 5-8 dB above the echo; behind a usable
//   one, the tail beyond the filter, taken from a last partition that soaks up the echo beyond
//   its span, can stand above the whole capture. Either takes a talker with it. A clipped
//   capture keeps counting as echo whole.
// - Below, in the far end's pauses: the room still rings, and the estimate's own tail (the
//   filter's last partition, decaying at the modelled rate) can fall short of it, most of all
//   after the echo path has changed and the filter no longer holds the room. Not while the near
//   end dominates: a talker in the pause would lose to the prediction's margin of error.
void EchoCanceller::BoundResidualByRoom(std::optional<float> most_above_prediction,
                                       bool bound_below) {
  if (!RoomLearned()) return;
  for (size_t k = 0; k < kFftBins; ++k) {
    float bounded = residual_[k];
    if (most_above_prediction) {
      bounded = std::min(bounded, *most_above_prediction * predicted_echo_[k]);
    }
    if (bound_below) bounded = std::max(bounded, predicted_echo_[k]);
    residual_[k] = bounded;
  }
}

// While blocks pass the detector's tests as a talker's, before its call as during it, the
// suppressor weighs them against no more than the echo the room's model predicts less what the
// linear stage removed of the capture, and the prediction is the lesser of the model's quick and
// steady ones. The prediction is of the echo in the capture, and the talker is weighed in the
// linear stage's output: against the whole of it, talkers behind filters that remove part of the
// echo kept up to 1.2 dB less in the rooms measured, and more often fell short of 3 dB of their
// level. In a long room a talker's first syllables stand within the model's learning margin, and a
// filter still reading converged lets them through: the quick model takes them up as the room's
// echo, and predicts 3-4 dB above the echo by the time the call comes. Once the talker stops
// passing, a call's hold weighs against the quick prediction alone: the steady one lags an echo
// that has risen since, and the hold is mostly echo's time.
void EchoCanceller::BoundResidualForTalker(bool talker_passing) {
  if (!talker_passing) {
    BoundResidualByRoom(kResidualAbovePredictionWhileNearend, false);
    return;
  }
  if (!RoomLearned()) return;
  for (size_t k = 0; k < kFftBins; ++k) {
    const float predicted = std::min(predicted_echo_[k], steady_echo_[k]);
    const float removed = std::max(0.f, capture_smoothed_[k] - nearend_[k]);
    // No higher than the quick prediction that bounds the hold, since it starts from the lesser.
    const float bound = std::max(predicted - removed, kLeastEchoLeftWhileTalkerPasses * predicted);
    residual_[k] = std::min(residual_[k], bound);
  }
}

// The echo the room returns that the filter does not model passes the linear stage whole. The
// filter's own account of what it leaves (its estimate scaled by what its ERLE says, and a tail
// decaying beyond its span) can fall far short of that: in a long room as the far end pauses and
// the room rings on longer than that tail, or where the filter models less of the echo than when
// its ERLE was learned. Not while a talker passes the detector's tests, nor in a call while the
// capture stands above the steady prediction: the quick prediction then holds some of the talker.
void EchoCanceller::FloorResidualByUnmodelledEcho() {
  if (!RoomLearned()) return;
  for (size_t k = 0; k < kFftBins; ++k) {
    residual_[k] = std::max(residual_[k], predicted_echo_[k] - linear_.echo_power[k]);
  }
}

void EchoCanceller::FollowSteadyEcho() {
  if (!RoomLearned()) return;
  room_model_.PredictSteady(steady_echo_);
  float band = 0.f;
  for (size_t k = kSpeechFirstBin; k <= kSpeechLastBin; ++k) {
    band += std::min(predicted_echo_[k], steady_echo_[k]);
  }
  steady_band_echo_smoothed_ += kSteadyEchoSmoothing * (band - steady_band_echo_smoothed_);
}

bool EchoCanceller::CaptureWithinSteadyEcho() const {
  return RoomLearned() && SpeechBandSum(capture_smoothed_) <= steady_band_echo_smoothed_;
}

bool EchoCanceller::TalkerBeyondEchoPath() const {
  return RoomLearned() && echo_path_snapshot_.LeavesMoreThanEcho() &&
         SpeechBandSum(capture_smoothed_) > kTalkerAboveSteadyEcho * steady_band_echo_smoothed_ &&
         SpeechBandSum(nearend_) > kTalkerAboveNoise * SpeechBandSum(noise_.noise());
}

void EchoCanceller::FollowSustainedLevels() {
  const float capture = SpeechBandSum(capture_power_) - SpeechBandSum(noise_.noise());
  sustained_capture_ += kSustainedSmoothing * (capture - sustained_capture_);
  sustained_steady_echo_ +=
      kSustainedSmoothing * (SpeechBandSum(steady_echo_) - sustained_steady_echo_);
}

// Between a talk's calls the detector counts a dozen blocks towards the next one. Weighed as
// echo's, with the suppressor's stricter thresholds, a talker standing a few dB above the echo
// lost 20-30 dB on them.
bool EchoCanceller::TalkerReturnsAfterCall() const {
  return blocks_since_call_ <= kTalkerReturnsAfterCallBlocks &&
         nearend_detector_.talker_passing() && TalkerBeyondEchoPath() &&
         sustained_capture_ > kSustainedAboveSteadyEcho * sustained_steady_echo_;
}

void EchoCanceller::LearnRoom(bool render_active, bool filter_explains, bool nearend) {
  if (!render_active || nearend) return;
  const float capture = SpeechBandSum(capture_power_);
  const bool within_prediction = capture - SpeechBandSum(noise_.noise()) <=
                                 kRoomLearningMargin * SpeechBandSum(predicted_echo_);
  // The filter reads converged for a while into a talk: a talker's first syllables, or those
  // between the detector's calls, pass its linear stage whole, and learned as echo they would
  // raise the prediction the detector weighs them against.
  const bool passed_as_talker =
      SpeechBandSum(linear_.error_power) > nearend_detector_.talker_share() * capture;
  if ((filter_explains && !passed_as_talker) || !RoomLearned() || within_prediction) {
    room_model_.Learn(capture_power_, noise_.noise());
  }
}

void EchoCanceller::ProcessBlock(const float* render, const float* render_filtered,
                                 float* capture) {
  const float render_limit = config_.render_levels.active_render_limit;
  const float render_limit_power = render_limit * render_limit;
  const bool render_heard = MeanSquare(render, kBlockSize) > render_limit_power;
  render_hangover_blocks_ = render_heard ? kRenderHangoverBlocks
                                         : std::max(0, render_hangover_blocks_ - 1);
  // The detector's decision from the block before: this block's comes after echo removal.
  delay_estimator_.Update(render, capture, render_heard, nearend_detector_.is_nearend_state());
  render_buffer_.Insert(render_filtered, fft_);
  UpdateAlignment();

  fft_.ForwardPadded(render_filtered, render_spectrum_);
  PowerSpectrum(render_spectrum_, render_power_);
  room_model_.Predict(render_power_, render_buffer_.delay_blocks(), render_buffer_.power(0),
                      free_decay_.decay().value_or(residual_echo_.tail_decay()), predicted_echo_);
  const float* aligned = render_buffer_.aligned_block();
  const float aligned_power = MeanSquare(aligned, kBlockSize);
  const bool render_active = aligned_power > render_limit_power;
  const bool saturated = std::any_of(capture, capture + kBlockSize,
                                     [](float v) { return std::fabs(v) >= kSaturationLevel; });

  fft_.ForwardPadded(capture, capture_spectrum_);
  PowerSpectrum(capture_spectrum_, capture_power_);
  subtractor_.Process(render_buffer_, capture, capture_spectrum_, render_active, fft_, linear_);
  if (render_active) ConfirmAlignment();

  // capture still holds the block before echo removal here.
  const float capture_power = linear_.capture_energy / static_cast<float>(kBlockSize);
  const bool linear_converged = linear_.error_energy / static_cast<float>(kBlockSize) <
                                kConvergedErrorShare * capture_power;
  // The detector's decision from the block before, as for the delay estimate.
  erle_.Update(render_buffer_.newest_power(), capture_power_, linear_.error_power, render_active,
               linear_converged, nearend_detector_.is_nearend_state());
  erl_.Update(aligned_power, capture_power, render_active);
  noise_.Update(linear_.error_power);
  // Where the far end stops is read without the render's DC: an offset in a recording (the
  // processing module has no high-pass) would otherwise hold it above the activity limit
  // through every pause.
  const float aligned_mean = std::accumulate(aligned, aligned + kBlockSize, 0.f) / kBlockSize;
  const float aligned_ac_power = aligned_power - aligned_mean * aligned_mean;
  if (free_decay_.Update(aligned_ac_power > render_limit_power, aligned_ac_power,
                         Sum(capture_power_), Sum(noise_.noise()))) {
    residual_echo_.SetRoomDecay(*free_decay_.decay());
  }

  const float nearend_rate = 1.f / static_cast<float>(config_.suppressor.nearend_average_blocks);
  for (size_t k = 0; k < kFftBins; ++k) {
    nearend_[k] += nearend_rate * (linear_.error_power[k] - nearend_[k]);
    capture_smoothed_[k] += nearend_rate * (capture_power_[k] - capture_smoothed_[k]);
    predicted_echo_smoothed_[k] +=
        nearend_rate * (predicted_echo_[k] - predicted_echo_smoothed_[k]);
  }

  // Near-end speech in the error reads as echo the filter failed to remove: while the near end
  // dominates, the filter keeps the convergence it had before the near end started talking,
  // which is before the detector took its decision. The convergence measure is smoothed, so it
  // still holds a talker's energy for a while after the detector lets go: blocks in that time
  // do not count against the filter, and the talker's next phrase finds it still converged. A
  // filter cleared for diverging has lost that convergence.
  const bool nearend = nearend_detector_.is_nearend_state();
  blocks_since_nearend_ =
      nearend ? 0 : std::min(blocks_since_nearend_ + 1, kNearendAfterglowBlocks + 1);
  if (linear_.refined_reset) {
    blocks_since_converged_ = kNearendOnsetBlocks + 1;
  } else if (linear_.refined_converged) {
    blocks_since_converged_ = 0;
  } else if (blocks_since_nearend_ > kNearendAfterglowBlocks && !TalkerBeforeDetection()) {
    blocks_since_converged_ = std::min(blocks_since_converged_ + 1, kNearendOnsetBlocks + 1);
  }
  if (!nearend) {
    linear_converged_ = linear_.refined_converged;
  } else if (!was_nearend_) {
    linear_converged_ = blocks_since_converged_ <= kNearendOnsetBlocks;
  }
  if (linear_.refined_reset) linear_converged_ = false;
  was_nearend_ = nearend;
  const bool linear_usable = config_.filter.use_linear_filter &&
                             delay_estimator_.delay_samples().has_value() &&
                             !delay_estimator_.path_in_doubt() &&
                             (linear_converged_ ||
                              config_.echo_removal_control.linear_and_stable_echo_path);
  subtractor_.TailPower(tail_);
  residual_echo_.Estimate(linear_usable, linear_.echo_power, erle_.erle(), erle_.ceiling(),
                          render_buffer_.power(0),
                          render_buffer_.power(num_partitions_ - 1), tail_, saturated,
                          capture_power_, residual_);
  BoundResidualByRoom(saturated ? std::nullopt : std::optional(kResidualAbovePrediction),
                      !render_active && !nearend);
  if (delay_estimator_.path_in_doubt()) {
    residual_echo_.DoubtEchoPathGain();
  } else if (linear_usable && linear_.refined_converged && render_active && !nearend) {
    residual_echo_.LearnEchoPathGain(capture_power_);
  }
  LearnRoom(render_active, linear_.refined_converged, nearend);
  FollowSteadyEcho();
  nearend_detector_.Update(nearend_, capture_smoothed_, residual_, noise_.noise(),
                           RoomLearned() ? predicted_echo_smoothed_ : kNothingPredicted,
                           delay_estimator_.path_in_doubt());
  const bool nearend_now = nearend_detector_.is_nearend_state();
  blocks_without_call_ = nearend_now || nearend_detector_.talker_passing()
                             ? 0
                             : std::min(blocks_without_call_ + 1, kBlocksWithoutCallBeforeCopy);
  blocks_since_call_ =
      nearend_now ? 0 : std::min(blocks_since_call_ + 1, kTalkerReturnsAfterCallBlocks + 1);
  echo_path_snapshot_.Update(
      render_buffer_, capture, linear_.capture_energy, linear_.error_energy,
      subtractor_.better_filter(),
      1.f - subtractor_.error_share(),
      blocks_without_call_ >= kBlocksWithoutCallBeforeCopy && linear_usable && render_active,
      fft_);
  // A talker at the echo's level in a long room passes the detector's tests on some blocks
  // only, and between them the hold used to weigh the talker against the whole echo. The filter
  // copied before the talk tells the two apart: while it explains far less of the capture than
  // of the echo it was copied on, the talker counts as passing; once the talk ends it explains
  // the echo again within a couple of blocks, and the hold bounds the echo as before.
  const bool talker_passing = nearend_detector_.talker_passing() ||
                              (nearend_now && TalkerBeyondEchoPath());
  // A call's hold outlasts its talker. Once the talker stops passing the detector's tests and
  // the capture falls to the echo the room steadily returns, the block is echo's: the filter,
  // adapted to the talker, models little of the echo now, while its residual estimate, scaled
  // by the ERLE learned before the talk, stands far below it, and the echo came through until
  // the hold ran out. The test reads the steady prediction, which holds little of the talker:
  // read against the quick one, which took up the talker's first syllables, a soft talker's
  // blocks passed as echo's too.
  const bool in_call = nearend_now || talker_passing;
  const bool echo_alone_in_hold = nearend_now && !talker_passing && CaptureWithinSteadyEcho();
  if (!saturated) {
    if (in_call) BoundResidualForTalker(talker_passing);
    if (linear_usable && (!in_call || echo_alone_in_hold)) FloorResidualByUnmodelledEcho();
  }
  FollowSustainedLevels();
  const bool nearend_thresholds = nearend_now || TalkerReturnsAfterCall();
  suppression_gain_.Compute(nearend_, residual_, noise_.noise(), nearend_thresholds, gain_);

  synthesis_.Analyze(linear_.error.data(), fft_, output_spectrum_);
  for (size_t k = 0; k < kFftBins; ++k) output_spectrum_[k] *= gain_[k];
  comfort_noise_.Add(noise_.noise(), gain_, output_spectrum_);
  synthesis_.Synthesize(output_spectrum_, fft_, capture);
}

}  // namespace sonalith::aec3
