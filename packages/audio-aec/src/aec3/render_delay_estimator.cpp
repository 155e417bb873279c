#include "render_delay_estimator.h"

#include <algorithm>
#include <cmath>

namespace sonalith::aec3 {
namespace {

// Five filters of 320 taps, 300 lags apart, cover 1520 lags: 507 ms at 3 kHz.
constexpr size_t kFilterLength = 320;
constexpr size_t kFilterHop = 300;
// The first lag filter f covers, and the lag just past its last (decimated samples).
float FirstLag(size_t filter) { return static_cast<float>(filter * kFilterHop); }
float EndLag(size_t filter) { return FirstLag(filter) + static_cast<float>(kFilterLength); }
// The explained shares are averaged over about 50 ms of active render, so that one
// block's luck does not decide.
constexpr float kSmoothing = 0.1f;
// Each update's share counts in proportion to its capture energy, at most twice that of the
// loud updates: the level the loud updates reach, followed up within about 50 ms and down over
// about half a second.
constexpr float kLoudAttack = 0.1f;
constexpr float kLoudRelease = 0.01f;
constexpr float kMostWeightOverLoud = 2.f;
// The winning filter must explain this share of the capture energy: a filter that merely fails
// least, while the echo has not arrived yet or the near end talks, says nothing about the delay.
constexpr float kMinExplainedShare = 0.3f;
// ... and this many times what any filter other than its neighbours explains.
constexpr float kClearWinner = 1.5f;
// Neighbours on both sides explaining this share of what the winner does leave the echo's
// place open.
constexpr float kPlateauShare = 0.9f;
// The echo starts at the first tap with this share of the strongest tap's power.
constexpr float kOnsetShare = 0.1f;
// An echo that starts in the last 15 ms of a lag range (decimated samples) has its bulk in the
// next range, which must then explain at least this share of the capture.
constexpr float kRangeEndSpan = 45.f;
constexpr float kNextRangeShare = 0.1f;
// Onsets this close (decimated samples, about 2.7 ms) count as the same delay.
constexpr float kSameCandidate = 8.f;
// An onset read within kSameCandidate of a range's first lag says the echo had started before
// the range, which holds its tail: the tail of an onset read up to this far before the boundary
// (decimated samples, 25 ms).
constexpr float kTailReach = 75.f;
// A locked estimate's onset read this much later (decimated samples, 10 ms) is the same echo.
constexpr float kLaterWander = 30.f;
// The first estimate waits for its onset to win for about 100 ms (four times the configured
// number of updates): the averages need that long to tell a comb of repetitions from an onset.
constexpr int kFirstRepeats = 4;
// A locked estimate moves only when another onset has won this many times the configured
// number of updates in a row (about half a second): long enough that the shape of one
// syllable cannot move it, short enough to follow a delay jump within a second.
constexpr int kRevisionRepeats = 4;
// Render periodicity: over 100 ms, lags of 2.3 to 20 ms (decimated samples).
constexpr size_t kPeriodicityWindow = 300;
constexpr size_t kMinPitchLag = 7;
constexpr size_t kMaxPitchLag = 60;
constexpr float kPeriodic = 0.95f;
constexpr float kPeriodicForRevision = 0.8f;
constexpr float kRepeated = 0.3f;
// Updates in a row (about a quarter second of render) in which the filters holding the locked
// echo must explain nothing before the path counts as moved.
constexpr int kLostUpdates = 50;
// The lag range holding the locked onset may explain the capture just as well after the echo
// has moved within its span. Its onset, read this far (decimated samples, 25 ms) from the locked
// one in this many updates with none at the locked onset in between, each reading within
// kSameCandidate of the one before, is where the echo has moved, once the taps at the locked
// onset have kept less than this share of their power. A reading elsewhere with those taps still
// in place is a filter that has picked up something besides the echo (a talker) and is still
// settling back.
constexpr float kMovedOnsetDistance = 75.f;
constexpr int kMovedUpdates = 50;
constexpr float kFadedShare = 0.5f;
// The power of the taps at the locked onset is followed over about 50 updates.
constexpr float kLockedTapRate = 0.02f;
// Another lag range explains this share of the capture energy more than the estimate's own.
constexpr float kOutexplainedBy = 0.3f;
// The first 10 ms of the locked echo (decimated samples): a filter reaching into them holds the
// locked echo as much as the one holding its onset.
constexpr float kLockedEchoSpan = 32.f;
// A doubt that lasts this many updates more (about 350 ms of render) is a moved echo path. With
// a far end of voiced speech the filter holding the new echo reads its onset a few milliseconds
// apart from one update to the next, and the other ranges explain part of the echo through the
// render's repetitions: half a second of one onset winning in a row seldom comes. An onset that
// range reads itself, away from the locked one, then needs no more proof than a first estimate.
constexpr int kLastingDoubtUpdates = 70;
// Updates (about a second of render) after a change of the estimate during which a
// correction needs no more proof than a first estimate.
constexpr int kSettlingUpdates = 200;
// ... and within this distance of the new estimate (decimated samples, 25 ms).
constexpr float kSettlingRange = 75.f;
// Capture energy over one update below which nothing is read: about one 16-bit step per sample.
constexpr float kMinCaptureEnergy = static_cast<float>(kBlockSize / Decimator::kFactor);
// The filters' step while the near end dominates: three seconds of a talker move them as far
// as a tenth of a second at the full step would. They are not frozen, so that a talker the
// detector calls by mistake for long cannot stop them from following the echo path.
constexpr float kNearendStepScale = 0.03f;

}  // namespace

RenderDelayEstimator::RenderDelayEstimator(const EchoCanceller3Config& config)
    : config_(config.delay), filter_(kNumFilters, kFilterLength, kFilterHop) {}

void RenderDelayEstimator::Update(const float* render_block, const float* capture_block,
                                  bool render_active, bool nearend_dominant) {
  render_decimator_.Decimate(render_block, kBlockSize, render_decimated_.data());
  capture_decimator_.Decimate(capture_block, kBlockSize, capture_decimated_.data());
  filter_.AppendRender(render_decimated_.data(), kDecimatedBlock);
  filter_.Update(capture_decimated_.data(), kDecimatedBlock, render_active,
                 nearend_dominant ? kNearendStepScale : 1.f);
  if (!render_active || filter_.capture_energy() < kMinCaptureEnergy) return;

  // Each update's share is bounded: while a loud render meets a quiet capture (a syllable whose
  // echo has not arrived yet) a filter's prediction error can be hundreds of times the capture,
  // which would outweigh seconds of good updates. The shares are then averaged by capture
  // energy. Counted alike, the quiet updates (a syllable's reverberant tail, the moment before
  // the next one's echo arrives) would weigh as much as the echo itself; there the filter
  // holding the echo mispredicts the new syllable while one whose lags hold only the pause
  // fails least: a later lag range would win, its onset read at its first lag, and an echo
  // split across two ranges would reach a winner's share in neither.
  const float energy = filter_.capture_energy();
  if (!(loud_energy_ > 0.f)) loud_energy_ = energy;
  loud_energy_ += (energy > loud_energy_ ? kLoudAttack : kLoudRelease) * (energy - loud_energy_);
  const float weight = std::min(energy, kMostWeightOverLoud * loud_energy_);
  weight_average_ += kSmoothing * (weight - weight_average_);
  size_t best = 0;
  for (size_t f = 0; f < kNumFilters; ++f) {
    const float share = std::clamp(filter_.error_reduction(f) / energy, -1.f, 1.f);
    weighted_share_[f] += kSmoothing * (weight * share - weighted_share_[f]);
    if (Explained(f) > Explained(best)) best = f;
  }
  if (updates_since_change_ < kSettlingUpdates) ++updates_since_change_;
  // While another lag range explains clearly more than the locked one, a near end called
  // dominant is as likely the echo that a filter aligned on the wrong lag leaves: the search
  // goes on, or a wrong lock would hold itself in place.
  if (delay_samples_ && nearend_dominant && !path_in_doubt()) {
    // A candidate must win again from scratch once the talker has stopped. The doubt is still
    // counted: an echo that has moved passes the adaptive filter whole and stands above the
    // room's prediction, as a talker would, and the detector's call, which pauses this search,
    // would otherwise hold for as long as the far end talks. A talker explains nothing at any
    // lag, so it leaves no other range clearly ahead of the locked one.
    repeats_ = 0;
    CountOutexplained(best);
    return;
  }
  lost_updates_ = delay_samples_ && LockedEchoShare() <= 0.f ? lost_updates_ + 1 : 0;
  FollowLockedRange();
  CountOutexplained(best);
  doubt_updates_ = path_in_doubt() ? doubt_updates_ + 1 : 0;
  float runner_up = 0.f;
  for (size_t f = 0; f < kNumFilters; ++f) {
    // Neighbours share the echo: the one before holds the onset in the lags where they overlap,
    // the one after the reverberant tail. A rival lag lies further away.
    if (f + 1 < best || f > best + 1) runner_up = std::max(runner_up, Explained(f));
  }
  if (Explained(best) < kMinExplainedShare ||
      Explained(best) < kClearWinner * runner_up) {
    repeats_ = 0;
    return;
  }
  // A first estimate needs the echo located. While the ranges on both sides of the winner
  // explain nearly as much as it does, the render has stayed alike over more than a range's
  // span (a drawn-out vowel, a held note): the onset any of the three shows may be a repeat.
  if (!delay_samples_ && best > 0 && best + 1 < kNumFilters &&
      Explained(best - 1) >= kPlateauShare * Explained(best) &&
      Explained(best + 1) >= kPlateauShare * Explained(best)) {
    repeats_ = 0;
    return;
  }
  const float lag = ReadOnset(best);
  if (lag < 0.f || !OnsetFitsNextRange(best, lag)) {
    repeats_ = 0;
    return;
  }
  // An echo that starts just before a range boundary lets either range win: the one holding its
  // start, or the next, which holds its tail and reads the onset at its first lag. Once an
  // estimate stands, the two readings count as one candidate at the echo's start, or a revision
  // to either would never see enough wins in a row.
  if (std::fabs(lag - candidate_) <= kSameCandidate) {
    ++repeats_;
    candidate_ = lag;
  } else if (delay_samples_ && (IsTailOf(lag, candidate_) || IsTailOf(candidate_, lag))) {
    ++repeats_;
    candidate_ = std::min(lag, candidate_);
  } else {
    repeats_ = 1;
    candidate_ = lag;
  }
  // Once the locked lag's own filter has explained nothing for as long as a first estimate
  // takes, the echo path has moved: the lag that now wins needs no more proof than a first
  // estimate, and neither do its corrections while the filters settle on the new path.
  const int first_needed = kFirstRepeats * config_.delay_selection_thresholds.initial;
  // Settling refines the new estimate; a candidate further away is a different lag, which
  // needs the full proof.
  const bool settling = updates_since_change_ < kSettlingUpdates && delay_samples_ &&
                        std::fabs(lag - LockedLag()) <= kSettlingRange;
  // The onset the locked lag range has moved to needs no more proof than a first estimate.
  const bool moved_there = moved_updates_ >= kMovedUpdates &&
                           std::fabs(lag - moved_onset_) <= kSameCandidate;
  const int needed = !delay_samples_ || lost_updates_ >= kLostUpdates || settling ||
                             moved_there || ShownByLastingDoubt(best)
                         ? first_needed
                         : kRevisionRepeats * config_.delay_selection_thresholds.converged;
  if (repeats_ < needed) return;
  // Small wanderings of the onset within the same candidate do not move a locked estimate.
  if (delay_samples_ && std::fabs(candidate_ - LockedLag()) <= kSameCandidate) return;
  // Nor by a later reading of the same echo. In a reverberant room the onset read from a
  // filter wanders by a few milliseconds as the filter adapts; a little early, the alignment
  // loses nothing (the adaptive filter's lead covers it), a little late, the adaptive filter
  // no longer sees the echo's start. It moves later by so little only while a new estimate
  // settles or once the locked echo is lost.
  const bool open_to_later = settling || lost_updates_ >= kLostUpdates || moved_there;
  if (delay_samples_ && !open_to_later && candidate_ > LockedLag() &&
      candidate_ - LockedLag() <= kLaterWander) {
    return;
  }
  // A render that repeats itself within a pitch period makes every lag a whole period away
  // explain the echo as well: no estimate is taken from it. A locked estimate is revised only
  // from a clearly aperiodic render: a long steady vowel lets a lag whole pitch periods away
  // win for a while, and the candidate keeps its repeats until the render changes.
  const float periodicity =
      filter_.RenderSimilarity(kPeriodicityWindow, kMinPitchLag, kMaxPitchLag);
  if (!delay_samples_ && periodicity > kPeriodic) {
    repeats_ = 0;
    return;
  }
  if (delay_samples_ && periodicity > kPeriodicForRevision) return;
  // Nor is it moved quickly to a lag at which the render repeats what it played at the locked
  // lag: there the echo may be explained by the repetition rather than by a moved path.
  if (delay_samples_ && needed < kRevisionRepeats * config_.delay_selection_thresholds.converged) {
    const size_t apart = static_cast<size_t>(std::fabs(LockedLag() - lag));
    const size_t slack = static_cast<size_t>(kSameCandidate);
    if (apart > slack &&
        filter_.RenderSimilarity(kPeriodicityWindow, apart - slack, apart + slack) > kRepeated) {
      return;
    }
  }
  if (delay_samples_) updates_since_change_ = 0;
  outexplained_ = 0;
  moved_updates_ = 0;
  moved_onset_ = -1.f;
  locked_tap_power_ = 0.f;
  delay_samples_ = candidate_ * static_cast<float>(Decimator::kFactor);
}

// A filter that explains the echo through a repetition of the render (a harmonic far end, one
// pitch period after another) can hold its strongest taps at the very end of its lag range,
// where the onset then reads. Were an echo to start there, its bulk would lie in the next range,
// and the next range would explain it.
bool RenderDelayEstimator::OnsetFitsNextRange(size_t filter, float lag) const {
  return filter + 1 >= kNumFilters || lag <= EndLag(filter) - kRangeEndSpan ||
         Explained(filter + 1) >= kNextRangeShare;
}

// A reading at the winning range's first lag is taken from the range before, when that range
// explains the capture and shows the echo starting just before the boundary. Only a standing
// estimate is refined this way, through a revision and its half second of agreement; a first
// estimate is taken as the winning range reads it, up to about 20 ms late, which the alignment's
// confirmation from the adaptive filter corrects by whole blocks.
float RenderDelayEstimator::ReadOnset(size_t best) const {
  const float lag = filter_.OnsetLag(best, kOnsetShare);
  if (!delay_samples_ || best == 0 || lag < 0.f || RangeStartingAt(lag) != best ||
      Explained(best - 1) < kMinExplainedShare) {
    return lag;
  }
  const float earlier = filter_.OnsetLag(best - 1, kOnsetShare);
  return IsTailOf(lag, earlier) ? earlier : lag;
}

std::optional<size_t> RenderDelayEstimator::RangeStartingAt(float lag) {
  for (size_t f = 1; f < kNumFilters; ++f) {
    if (lag >= FirstLag(f) && lag <= FirstLag(f) + kSameCandidate) return f;
  }
  return std::nullopt;
}

bool RenderDelayEstimator::IsTailOf(float tail, float onset) {
  const std::optional<size_t> range = RangeStartingAt(tail);
  return range && onset >= 0.f && onset < FirstLag(*range) &&
         FirstLag(*range) - onset <= kTailReach;
}

void RenderDelayEstimator::FollowLockedRange() {
  if (!delay_samples_) return;
  switch (ReadLockedRange()) {
    case LockedRangeReading::kAtLock:
      moved_updates_ = 0;
      moved_onset_ = -1.f;
      break;
    case LockedRangeReading::kMoved:
      moved_updates_ = std::min(moved_updates_ + 1, kMovedUpdates);
      break;
    case LockedRangeReading::kUnclear:
      // A pause, or a filter still settling: the count waits.
      break;
  }
}

// The one filter that reads the locked onset: the last whose lags start at or before it. Where
// two overlap around it, the earlier holds at most the echo's first milliseconds, too few lags to
// tell where the echo went, and its readings kept a move from being seen.
RenderDelayEstimator::LockedRangeReading RenderDelayEstimator::ReadLockedRange() {
  const float locked = LockedLag();
  const size_t f = std::min(kNumFilters - 1, static_cast<size_t>(locked) / kFilterHop);
  if (EndLag(f) <= locked) return LockedRangeReading::kUnclear;
  const float onset = filter_.OnsetLag(f, kOnsetShare);
  // The taps of the locked echo's first milliseconds, where the filter holds all of them.
  const bool holds_taps = locked + kLockedEchoSpan <= EndLag(f);
  const size_t first_tap = static_cast<size_t>(locked - FirstLag(f));
  const float tap_power =
      holds_taps
          ? filter_.TapPower(f, first_tap, first_tap + static_cast<size_t>(kLockedEchoSpan))
          : 0.f;
  if (onset >= 0.f && std::fabs(onset - locked) <= kMovedOnsetDistance) {
    if (holds_taps) locked_tap_power_ += kLockedTapRate * (tap_power - locked_tap_power_);
    return LockedRangeReading::kAtLock;
  }
  if (holds_taps && tap_power >= kFadedShare * locked_tap_power_) {
    moved_onset_ = -1.f;
    return LockedRangeReading::kUnclear;
  }
  const float moved = onset >= 0.f && Explained(f) >= kMinExplainedShare ? onset : -1.f;
  const bool steady = moved >= 0.f && std::fabs(moved - moved_onset_) <= kSameCandidate;
  moved_onset_ = moved;
  return steady ? LockedRangeReading::kMoved : LockedRangeReading::kUnclear;
}

bool RenderDelayEstimator::HoldsLockedEcho(size_t filter) const {
  // With a lag near the end of one filter, most of the echo lies in the next.
  const float lag = LockedLag();
  return FirstLag(filter) <= lag + kLockedEchoSpan && EndLag(filter) > lag;
}

// The filter holding the locked onset may hold only its first milliseconds, while the next one
// holds the bulk of a reverberant echo: the echo is lost only when neither explains any of it.
float RenderDelayEstimator::LockedEchoShare() const {
  float locked = -1.f;
  for (size_t f = 0; f < kNumFilters; ++f) {
    if (HoldsLockedEcho(f)) locked = std::max(locked, Explained(f));
  }
  return locked;
}

void RenderDelayEstimator::CountOutexplained(size_t best) {
  if (!delay_samples_) return;
  const float locked = LockedEchoShare();
  if (HoldsLockedEcho(best) || locked >= Explained(best)) {
    outexplained_ = 0;
  } else if (Explained(best) >= kMinExplainedShare &&
             Explained(best) >= locked + kOutexplainedBy) {
    if (outexplained_ + 1 == kOutexplainedUpdates) doubting_range_ = best;
    outexplained_ = std::min(outexplained_ + 1, kOutexplainedUpdates);
  }
  // In between (nobody explains much, as in a pause or double talk) the count is kept.
}

// Once the path has stayed in doubt, the doubting range or a neighbour holds the moved echo.
// The onset must lie in the doubting range's own lags, before their last 15 ms: one read from
// another range through the render's repetitions, at a range's first lag (the tail of an echo
// starting before it) or at its very end (a repetition of the tail) is not where the echo went.
// A candidate near the locked onset is a correction, which keeps its proof.
bool RenderDelayEstimator::ShownByLastingDoubt(size_t best) const {
  return delay_samples_ && doubt_updates_ >= kLastingDoubtUpdates &&
         best + 1 >= doubting_range_ && best <= doubting_range_ + 1 &&
         candidate_ >= FirstLag(doubting_range_) &&
         candidate_ <= EndLag(doubting_range_) - kRangeEndSpan &&
         !RangeStartingAt(candidate_) && std::fabs(candidate_ - LockedLag()) > kSettlingRange;
}

}  // namespace sonalith::aec3
