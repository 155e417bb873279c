#include "pitch_shifter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonalith::voice {
namespace {

float usable_factor(float factor) { return std::isfinite(factor) && factor > 0.0f ? factor : 1.0f; }

// Bound on the samples that enter the analysis (120 dB above full scale). A larger one would
// overflow a frame's spectral power to infinity, the partials' phase tracks would turn NaN
// and stay so, and every later frame would come back NaN.
constexpr float kLargestAnalysedSample = 1.0e6f;

float analysed_sample(float x) {
  if (!std::isfinite(x)) return 0.0f;
  return std::clamp(x, -kLargestAnalysedSample, kLargestAnalysedSample);
}

}  // namespace

void PitchShifter::configure(int32_t block, int32_t interval) {
  const int32_t even_block = block - (block & 1);
  if (even_block < kMinBlock) {
    *this = PitchShifter();
    return;
  }
  const float transpose = transpose_;
  const float formant = formant_;
  *this = PitchShifter();
  transpose_ = transpose;
  formant_ = formant;

  block_ = static_cast<size_t>(even_block);
  interval_ = static_cast<size_t>(std::clamp<int32_t>(interval, 1, even_block / 2));

  // Periodic Hann for analysis and synthesis; the synthesis side is divided by the sum of
  // squared windows that overlap at each position, so an untouched spectrum comes back
  // exactly whatever the interval.
  analysis_window_.resize(block_);
  for (size_t n = 0; n < block_; ++n) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(block_);
    analysis_window_[n] = static_cast<float>(0.5 - 0.5 * std::cos(phase));
  }
  synthesis_window_.resize(block_);
  for (size_t n = 0; n < block_; ++n) {
    double overlap_gain = 0.0;
    for (size_t m = n % interval_; m < block_; m += interval_) {
      overlap_gain += static_cast<double>(analysis_window_[m]) * analysis_window_[m];
    }
    // The inverse transform is unnormalised: its block_ gain is taken out here too.
    synthesis_window_[n] = overlap_gain > 0.0
                               ? static_cast<float>(analysis_window_[n] / overlap_gain /
                                                    static_cast<double>(block_))
                               : 0.0f;
  }

  input_history_.resize(block_);
  overlap_.resize(block_);
  finished_.resize(interval_);
  frame_.resize(block_);
  fft_ = ShifterFft(block_);
  spectrum_.resize(fft_.bins());
  shifted_.resize(fft_.bins());
  shifter_ = SpectralShifter(block_, interval_);
  shifter_.set_transpose_factor(transpose_);
  shifter_.set_formant_factor(formant_);
  reset();
}

void PitchShifter::set_transpose_factor(float factor) {
  transpose_ = usable_factor(factor);
  shifter_.set_transpose_factor(transpose_);
}

void PitchShifter::set_formant_factor(float factor) {
  formant_ = usable_factor(factor);
  shifter_.set_formant_factor(formant_);
}

void PitchShifter::reset() {
  if (!configured()) return;
  std::fill(input_history_.begin(), input_history_.end(), 0.0f);
  std::fill(overlap_.begin(), overlap_.end(), 0.0f);
  std::fill(finished_.begin(), finished_.end(), 0.0f);
  history_write_ = 0;
  interval_fill_ = 0;
  // One sample short of a full interval is pending, so the first frame's output is due
  // exactly when its last input sample arrives: a total delay of block_ - 1.
  finished_read_ = 1;
  shifter_.reset();
}

int32_t PitchShifter::input_latency() const { return static_cast<int32_t>(block_ / 2); }

int32_t PitchShifter::output_latency() const {
  return configured() ? static_cast<int32_t>(block_ - 1 - block_ / 2) : 0;
}

void PitchShifter::process(const float* input, size_t input_count, float* output,
                           size_t output_count) {
  if (!configured()) {
    std::fill(output, output + output_count, 0.0f);
    return;
  }
  const size_t total = std::max(input_count, output_count);
  size_t done = 0;
  while (done < total) {
    const size_t run = std::min(total - done, interval_ - interval_fill_);

    for (size_t i = 0; i < run; ++i) {
      const size_t at = done + i;
      input_history_[history_write_] = at < input_count ? analysed_sample(input[at]) : 0.0f;
      history_write_ = history_write_ + 1 == block_ ? 0 : history_write_ + 1;
    }
    interval_fill_ += run;

    // The frame is due with the run's last sample, and that sample's output comes after it.
    const bool frame_due = interval_fill_ == interval_;
    const size_t before_frame = frame_due ? run - 1 : run;
    for (size_t i = 0; i < before_frame; ++i) {
      const size_t at = done + i;
      const float value = finished_[finished_read_++];
      if (at < output_count) output[at] = value;
    }
    if (frame_due) {
      process_frame();
      interval_fill_ = 0;
      const size_t at = done + run - 1;
      const float value = finished_[finished_read_++];
      if (at < output_count) output[at] = value;
    }
    done += run;
  }
}

void PitchShifter::process_frame() {
  // Windowed and rotated by half a block, so that phases refer to the frame's centre and a
  // whole-bin shift of the spectrum does not turn the partial at the centre.
  const size_t half = block_ / 2;
  for (size_t n = 0; n < block_; ++n) {
    const size_t position = n + half < block_ ? n + half : n + half - block_;  // within frame
    size_t ring = history_write_ + position;
    if (ring >= block_) ring -= block_;
    frame_[n] = input_history_[ring] * analysis_window_[position];
  }
  fft_.forward(frame_.data(), spectrum_.data());
  shifter_.process(spectrum_.data(), shifted_.data());
  fft_.inverse(shifted_.data(), frame_.data());

  for (size_t position = 0; position < block_; ++position) {
    const size_t n = position >= half ? position - half : position + half;
    overlap_[position] += frame_[n] * synthesis_window_[position];
  }
  std::copy(overlap_.begin(), overlap_.begin() + interval_, finished_.begin());
  std::copy(overlap_.begin() + interval_, overlap_.end(), overlap_.begin());
  std::fill(overlap_.end() - interval_, overlap_.end(), 0.0f);
  finished_read_ = 0;
}

}  // namespace sonalith::voice
