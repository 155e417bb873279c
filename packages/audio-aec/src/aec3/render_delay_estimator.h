#pragma once

#include <array>
#include <optional>

#include "aec3_constants.h"
#include "decimator.h"
#include "echo_canceller3_config.h"
#include "matched_filter.h"

namespace sonalith::aec3 {

// Estimates the delay from the render signal to its echo in the capture signal, up to a little
// over 500 ms, with a bank of matched filters over consecutive lag ranges. The filters are
// compared with each other: a lag range is taken when its filter has, over the last few
// hundred milliseconds, explained a good share of the capture energy and clearly more than any
// other filter; the delay is where that filter's response starts. This needs no dominant tap,
// so it holds in reverberant rooms, and it cannot lock before the echo has arrived (nothing
// explains the capture then). A locked estimate is revised when another lag keeps winning for
// long enough, which follows a delay jump, and sooner when the lag range holding it shows the
// echo's start moved within its span, or when another range has kept explaining clearly more
// for a while (the onset a voiced far end lets it read wanders too much to win long in a row).
// An echo starting just before a range boundary is read at its start, in the range before, once
// an estimate stands.
class RenderDelayEstimator {
 public:
  explicit RenderDelayEstimator(const EchoCanceller3Config& config);

  // One block of render and capture of the same moment, both kBlockSize long. While the near
  // end dominates, a locked estimate is neither revised nor doubted, unless it is in doubt
  // already: the filters' fast adaptation lets one of them explain part of a loud talker for a
  // while, at any lag. The filters adapt only slowly then: a talker is not echo, and seconds of
  // one at the full step leave every filter explaining less than nothing for seconds
  // afterwards, which reads as a lost echo path and lets the first lag to win again take the
  // estimate.
  void Update(const float* render_block, const float* capture_block, bool render_active,
              bool nearend_dominant);

  // Estimated delay in samples at 48 kHz; absent until a delay has been found.
  std::optional<float> delay_samples() const { return delay_samples_; }
  // Whether a lag range away from the estimate has, for a while, explained clearly more of the
  // capture than the estimate's own: the echo path has probably moved, and a filter aligned on
  // the estimate may be explaining the echo through a repetition of the render. The estimate
  // itself moves only once the new lag has proved itself.
  bool path_in_doubt() const { return outexplained_ >= kOutexplainedUpdates; }

 private:
  static constexpr size_t kDecimatedBlock = kBlockSize / Decimator::kFactor;
  static constexpr size_t kNumFilters = 5;
  // Updates, on balance (about 150 ms of render), in which another lag range must explain
  // clearly more than the estimate's before the path is in doubt.
  static constexpr int kOutexplainedUpdates = 30;

  // Whether an onset read at lag, in filter's range, can be where the echo starts.
  bool OnsetFitsNextRange(size_t filter, float lag) const;
  // Where the winning filter best shows the echo starting (negative when it cannot tell).
  float ReadOnset(size_t best) const;
  // The range, after the first, whose first lags hold lag.
  static std::optional<size_t> RangeStartingAt(float lag);
  // Whether tail, read at a range's first lags, is the tail of an echo starting at onset, just
  // before that range.
  static bool IsTailOf(float tail, float onset);
  // The locked estimate in decimated samples, the lags the filters and onsets are read in.
  float LockedLag() const { return *delay_samples_ / static_cast<float>(Decimator::kFactor); }
  // Whether filter's lags cover the locked onset or the echo just after it.
  bool HoldsLockedEcho(size_t filter) const;
  // The largest share of the capture explained by a filter holding the locked echo.
  float LockedEchoShare() const;
  // Counts the updates in which a filter away from the locked lag explains clearly more.
  void CountOutexplained(size_t best);
  // Whether the candidate, read by filter best, is where a lasting doubt says the echo went.
  bool ShownByLastingDoubt(size_t best) const;
  // What the lag range holding the locked onset shows of it in the latest update.
  enum class LockedRangeReading { kAtLock, kMoved, kUnclear };
  LockedRangeReading ReadLockedRange();
  // Counts the updates in which the locked lag range has shown its onset moved to one place.
  void FollowLockedRange();
  // The share of the capture energy filter f has explained lately; read only once an update has
  // been weighed.
  float Explained(size_t f) const { return weighted_share_[f] / weight_average_; }

  const EchoCanceller3Config::Delay config_;
  Decimator render_decimator_;
  Decimator capture_decimator_;
  MatchedFilter filter_;
  std::array<float, kDecimatedBlock> render_decimated_{};
  std::array<float, kDecimatedBlock> capture_decimated_{};
  // Per filter, each update's share of the capture energy explained times the update's weight,
  // and the weights, both smoothed: their ratio is the share the filter explains.
  std::array<float, kNumFilters> weighted_share_{};
  float weight_average_ = 0.f;
  float loud_energy_ = 0.f;  // the capture energy of an update that the loud updates reach
  float candidate_ = -1.f;
  int repeats_ = 0;
  int lost_updates_ = 0;  // updates in a row in which the locked echo's filters explained nothing
  int outexplained_ = 0;  // updates, on balance, in which another lag range explained more
  int doubt_updates_ = 0;  // updates in a row with the path in doubt
  size_t doubting_range_ = 0;  // the lag range whose lead put the path in doubt
  int moved_updates_ = 0;  // updates in which the locked lag range showed its onset moved
  float moved_onset_ = -1.f;  // where it showed it, in decimated samples
  float locked_tap_power_ = 0.f;  // the power of the taps at the locked onset, followed
  int updates_since_change_ = 1 << 20;  // updates since the estimate last moved
  std::optional<float> delay_samples_;
};

}  // namespace sonalith::aec3
