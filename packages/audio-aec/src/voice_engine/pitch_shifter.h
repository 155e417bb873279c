// Streaming pitch and formant shifter for one channel: a short-time Fourier transform with
// one analysis frame of `block` samples every `interval` samples, each frame reshaped by a
// SpectralShifter and overlap-added back.
//
// It delays the signal by block - 1 samples: the input latency is half a block (the centre
// of the newest complete frame), the output latency the rest. Nothing allocates after
// configure().
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shifter_fft.h"
#include "spectral_shifter.h"

namespace sonalith::voice {

class PitchShifter {
 public:
  // Unconfigured: processing yields silence and both latencies are 0.
  PitchShifter() = default;

  // block is rounded down to an even count; a block below kMinBlock leaves the shifter
  // unconfigured. interval is limited to [1, block / 2] so the overlap-add stays well
  // conditioned. Clears the history; the factors are kept.
  void configure(int32_t block, int32_t interval);

  // Factors that are not finite and positive count as 1.
  void set_transpose_factor(float factor);
  void set_formant_factor(float factor);
  float transpose_factor() const { return transpose_; }
  float formant_factor() const { return formant_; }

  void reset();

  // Produces output_count samples while consuming input_count; when the counts differ, the
  // missing input is silence and surplus input is consumed without output. A sample that is
  // not finite is taken as silence, one beyond +-1e6 at that bound.
  void process(const float* input, size_t input_count, float* output, size_t output_count);

  int32_t input_latency() const;
  int32_t output_latency() const;

  static constexpr int32_t kMinBlock = 16;

 private:
  bool configured() const { return block_ > 0; }
  void process_frame();

  size_t block_ = 0;
  size_t interval_ = 0;
  float transpose_ = 1.0f;
  float formant_ = 1.0f;

  std::vector<float> analysis_window_;
  std::vector<float> synthesis_window_;  // already divided by the overlap-add gain
  std::vector<float> input_history_;     // ring of the last block_ input samples
  size_t history_write_ = 0;             // also the oldest sample's position
  size_t interval_fill_ = 0;             // input samples since the last frame
  std::vector<float> overlap_;           // output being summed, block_ samples
  std::vector<float> finished_;          // one interval of finished output
  size_t finished_read_ = 0;

  std::vector<float> frame_;
  std::vector<std::complex<float>> spectrum_;
  std::vector<std::complex<float>> shifted_;
  ShifterFft fft_;
  SpectralShifter shifter_;
};

}  // namespace sonalith::voice
