#include "spectral_shifter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace sonalith::voice {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Local maxima more than 100 dB below the loudest bin are not partials of their own.
constexpr float kPeakPowerFloor = 1e-10f;
// Formant warping may lift a bin by at most 24 dB and lower it by at most 60 dB, so that
// the envelope's deep valleys do not turn noise into loud components.
constexpr float kMaxFormantLogGain = 2.7631021f;   // ln(10^(24/20))
constexpr float kMinFormantLogGain = -6.9077553f;  // ln(10^(-60/20))

float wrap_phase(float phase) { return phase - kTwoPi * std::nearbyint(phase / kTwoPi); }

// e^x for the clamped formant gains, to within a few float roundings: a loop of these
// vectorises where a library call per bin would not.
float exp_of_bounded(float x) {
  constexpr float kLog2e = std::numbers::log2e_v<float>;
  constexpr float kLn2 = std::numbers::ln2_v<float>;
  constexpr float kRoundingShift = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
  const float scaled = x * kLog2e;
  const float whole = (scaled + kRoundingShift) - kRoundingShift;
  const float r = (scaled - whole) * kLn2;  // |r| <= ln(2) / 2
  // Taylor series of e^r to the sixth power: the next term is below 2e-7 of the result.
  const float p =
      1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
  const auto exponent = static_cast<int32_t>(whole);
  return p * std::bit_cast<float>((exponent + 127) << 23);
}

}  // namespace

SpectralShifter::SpectralShifter(size_t fft_size, size_t interval)
    : bins_(fft_size / 2 + 1),
      phase_per_bin_per_interval_(kTwoPi * static_cast<float>(interval) /
                                  static_cast<float>(fft_size)),
      power_(bins_),
      previous_input_(bins_),
      peak_bins_(bins_),
      previous_rotation_(bins_),
      rotation_(bins_),
      envelope_(fft_size),
      log_envelope_(bins_),
      wanted_log_envelope_(bins_),
      log_gain_(bins_, 0.0f) {
  // At most one partial per two bins: every peak is above both neighbours.
  partials_.reserve(bins_ / 2 + 1);
  reset();
}

void SpectralShifter::reset() {
  has_previous_ = false;
  std::fill(previous_input_.begin(), previous_input_.end(), std::complex<float>{});
  std::fill(previous_rotation_.begin(), previous_rotation_.end(), 0.0f);
  std::fill(rotation_.begin(), rotation_.end(), 0.0f);
  partials_.clear();
}

void SpectralShifter::process(const std::complex<float>* input, std::complex<float>* output) {
  std::fill(output, output + bins_, std::complex<float>{});
  find_partials(input);
  if (!partials_.empty()) {
    trim_overlaps();
    move_partials(input, output);
    if (formant_ != 1.0f) warp_formants(output);
    previous_rotation_.swap(rotation_);
  }
  std::copy(input, input + bins_, previous_input_.begin());
  has_previous_ = true;
}

void SpectralShifter::find_partials(const std::complex<float>* input) {
  partials_.clear();
  for (size_t k = 0; k < bins_; ++k) power_[k] = std::norm(input[k]);
  const auto loudest = std::max_element(power_.begin(), power_.end());
  if (!(*loudest > 0.0f)) return;

  const float floor = *loudest * kPeakPowerFloor;
  const size_t last = bins_ - 1;
  const auto is_peak_near_an_edge = [&](size_t k) {
    const float p = power_[k];
    return p > floor && (k < 1 || p > power_[k - 1]) && (k < 2 || p > power_[k - 2]) &&
           (k + 1 > last || p >= power_[k + 1]) && (k + 2 > last || p >= power_[k + 2]);
  };
  // Inside the spectrum the peaks are gathered without a branch per bin: whether a bin is a
  // peak follows the signal's noise and would be mispredicted about as often as not.
  size_t count = 0;
  for (size_t k = 0; k < bins_; ++k) {
    peak_bins_[count] = static_cast<uint32_t>(k);
    if (k < 2 || k + 2 > last) {
      count += is_peak_near_an_edge(k);
      continue;
    }
    const float p = power_[k];
    count += (p > floor) & (p > power_[k - 1]) & (p > power_[k - 2]) & (p >= power_[k + 1]) &
             (p >= power_[k + 2]);
  }
  for (size_t i = 0; i < count; ++i) partials_.push_back({peak_bins_[i], 0, 0, 0, 0, 0, {}});
  if (partials_.empty()) {
    partials_.push_back(
        {static_cast<uint32_t>(loudest - power_.begin()), 0, 0, 0, 0, 0, {}});
  }

  // Regions meet at the quietest bin between two peaks.
  partials_.front().begin = 0;
  partials_.back().end = static_cast<uint32_t>(bins_);
  for (size_t i = 1; i < partials_.size(); ++i) {
    const uint32_t left = partials_[i - 1].peak;
    const uint32_t right = partials_[i].peak;
    const auto quietest = std::min_element(power_.begin() + left + 1, power_.begin() + right + 1);
    const auto boundary = static_cast<uint32_t>(quietest - power_.begin());
    partials_[i - 1].end = boundary;
    partials_[i].begin = boundary;
  }

  const float moved_fraction = transpose_ - 1.0f;
  for (Partial& partial : partials_) {
    const float frequency = measured_frequency(input, partial.peak);
    const float movement = moved_fraction * frequency;  // bins
    partial.shift = static_cast<int32_t>(std::lround(movement));
    // The partial's phase must advance at the new frequency: turn the whole region by the
    // extra advance, accumulated from the region this peak belonged to one frame ago.
    const float angle = wrap_phase(previous_rotation_[partial.peak] +
                                   phase_per_bin_per_interval_ * movement);
    partial.rotation = std::polar(1.0f, angle);
    std::fill(rotation_.begin() + partial.begin, rotation_.begin() + partial.end, angle);
  }
}

float SpectralShifter::measured_frequency(const std::complex<float>* input, uint32_t peak) const {
  const std::complex<float> before = previous_input_[peak];
  if (has_previous_ && std::norm(before) > 0.0f) {
    // The phase advance over one interval, less that of the bin's centre frequency, gives
    // the offset from the centre (within +-N/(2H) bins).
    const float advance = std::arg(input[peak] * std::conj(before));
    const float expected = phase_per_bin_per_interval_ * static_cast<float>(peak);
    return static_cast<float>(peak) + wrap_phase(advance - expected) / phase_per_bin_per_interval_;
  }
  // No earlier frame: interpolate the peak on the log-power curve instead.
  if (peak == 0 || peak + 1 >= bins_) return static_cast<float>(peak);
  const float a = std::log(power_[peak - 1] + 1e-30f);
  const float b = std::log(power_[peak] + 1e-30f);
  const float c = std::log(power_[peak + 1] + 1e-30f);
  const float curvature = a - 2.0f * b + c;
  if (!(curvature < 0.0f)) return static_cast<float>(peak);
  return static_cast<float>(peak) + 0.5f * (a - c) / curvature;
}

void SpectralShifter::trim_overlaps() {
  const auto bins = static_cast<int32_t>(bins_);
  for (Partial& partial : partials_) {
    const int32_t centre = static_cast<int32_t>(partial.peak) + partial.shift;
    // A partial moved past the top of the spectrum is gone.
    if (centre >= bins) {
      partial.out_begin = partial.out_end = 0;
      continue;
    }
    partial.out_begin = static_cast<int32_t>(partial.begin) + partial.shift;
    partial.out_end = static_cast<int32_t>(partial.end) + partial.shift;
  }
  // Where two moved regions overlap (transposing down squeezes them together), each keeps
  // the bins nearer its own peak.
  for (size_t i = 1; i < partials_.size(); ++i) {
    Partial& left = partials_[i - 1];
    Partial& right = partials_[i];
    if (left.out_end <= right.out_begin) continue;
    const int32_t left_centre = static_cast<int32_t>(left.peak) + left.shift;
    const int32_t right_centre = static_cast<int32_t>(right.peak) + right.shift;
    const int32_t cut = ((left_centre + right_centre) >> 1) + 1;
    left.out_end = std::min(left.out_end, cut);
    right.out_begin = std::max(right.out_begin, cut);
  }
  for (Partial& partial : partials_) {
    partial.out_begin = std::clamp(partial.out_begin, 0, bins);
    partial.out_end = std::clamp(partial.out_end, 0, bins);
  }
}

void SpectralShifter::move_partials(const std::complex<float>* input,
                                    std::complex<float>* output) const {
  for (const Partial& partial : partials_) {
    for (int32_t k = partial.out_begin; k < partial.out_end; ++k) {
      output[k] = input[k - partial.shift] * partial.rotation;
    }
  }
}

// Each moved bin carries the envelope of where it came from; it should carry the envelope
// found at its new frequency divided by both factors.
void SpectralShifter::warp_formants(std::complex<float>* output) {
  envelope_.estimate(power_.data(), log_envelope_.data());
  const float top = static_cast<float>(bins_ - 1);
  const float step = 1.0f / (transpose_ * formant_);
  for (size_t k = 0; k < bins_; ++k) {
    const float position = std::min(static_cast<float>(k) * step, top);
    const auto below = static_cast<size_t>(position);
    const size_t above = std::min(below + 1, bins_ - 1);
    const float fraction = position - static_cast<float>(below);
    wanted_log_envelope_[k] =
        log_envelope_[below] + fraction * (log_envelope_[above] - log_envelope_[below]);
  }
  // Bins no partial wrote are silent; a gain of one leaves them so.
  std::fill(log_gain_.begin(), log_gain_.end(), 0.0f);
  for (const Partial& partial : partials_) {
    for (int32_t k = partial.out_begin; k < partial.out_end; ++k) {
      const float gain = wanted_log_envelope_[static_cast<size_t>(k)] -
                         log_envelope_[static_cast<size_t>(k - partial.shift)];
      log_gain_[static_cast<size_t>(k)] = std::clamp(gain, kMinFormantLogGain, kMaxFormantLogGain);
    }
  }
  for (size_t k = 0; k < bins_; ++k) output[k] *= exp_of_bounded(log_gain_[k]);
}

}  // namespace sonalith::voice
