// Moves the partials of one analysis frame to their transposed frequencies and, on request,
// warps the spectral envelope by its own factor.
//
// Each spectral peak takes the bins around it (its region) along when it moves, shifted by a
// whole number of bins and rotated by one common phase, so the window's lobe keeps its shape
// and the bins of one partial stay phase-locked. The exact output frequency comes from the
// phase advanced from frame to frame, not from the bin the peak lands in.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spectral_envelope.h"

namespace sonalith::voice {

class SpectralShifter {
 public:
  SpectralShifter() = default;
  // fft_size: frame length; interval: samples between consecutive frames.
  SpectralShifter(size_t fft_size, size_t interval);

  void set_transpose_factor(float factor) { transpose_ = factor; }
  void set_formant_factor(float factor) { formant_ = factor; }

  // Forgets the previous frame: the next frame starts new phase tracks.
  void reset();

  // input and output hold bins() values each and must not overlap.
  void process(const std::complex<float>* input, std::complex<float>* output);

 private:
  struct Partial {
    uint32_t peak;    // bin of the local maximum
    uint32_t begin;   // first bin of its region
    uint32_t end;     // one past the last bin of its region
    int32_t shift;    // whole bins the region moves by
    int32_t out_begin;  // the output bins it writes, after trimming overlaps with neighbours
    int32_t out_end;
    std::complex<float> rotation;
  };

  void find_partials(const std::complex<float>* input);
  float measured_frequency(const std::complex<float>* input, uint32_t peak) const;
  void trim_overlaps();
  void move_partials(const std::complex<float>* input, std::complex<float>* output) const;
  void warp_formants(std::complex<float>* output);

  size_t bins_ = 0;
  float phase_per_bin_per_interval_ = 0.0f;
  float transpose_ = 1.0f;
  float formant_ = 1.0f;
  bool has_previous_ = false;

  std::vector<float> power_;
  std::vector<std::complex<float>> previous_input_;
  std::vector<uint32_t> peak_bins_;  // scratch for gathering the partials' peaks
  std::vector<float> previous_rotation_;  // per input bin: the phase its region was turned by
  std::vector<float> rotation_;
  std::vector<Partial> partials_;
  SpectralEnvelope envelope_;
  std::vector<float> log_envelope_;
  std::vector<float> wanted_log_envelope_;  // per output bin: the envelope it should carry
  std::vector<float> log_gain_;             // per output bin
};

}  // namespace sonalith::voice
