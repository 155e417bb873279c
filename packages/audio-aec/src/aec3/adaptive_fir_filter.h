#pragma once

#include <vector>

#include "aligned_render_buffer.h"
#include "fft_data.h"
#include "real_fft.h"

namespace sonalith::aec3 {

// Partitioned-block frequency-domain FIR filter: the echo path as num_partitions blocks of
// kBlockSize taps, each held as a spectrum. Filtering and adaptation are overlap-save; one
// partition per block is projected back onto kBlockSize taps so that the circular terms the
// unconstrained update lets in never build up.
class AdaptiveFirFilter {
 public:
  explicit AdaptiveFirFilter(size_t num_partitions);

  size_t num_partitions() const { return partitions_.size(); }

  // Echo estimate spectrum: sum over partitions of H_p * X_p.
  void Filter(const AlignedRenderBuffer& render, FftData& echo) const;

  // H_p += gain * conj(X_p), then constrains the next partition in turn.
  void Adapt(const AlignedRenderBuffer& render, const FftData& gain, const RealFft& fft);

  // Moves the taps by whole blocks when the render alignment changes: a larger delay makes the
  // echo arrive earlier in the filter.
  void ShiftForDelayChange(int delay_change_blocks);

  void CopyFrom(const AdaptiveFirFilter& other);
  void Reset();

  // Sum over the bins of |H|^2 weighted by the render power: how much of the echo estimate
  // partition p makes, which shows where along the path the echo lies. The weighting leaves out
  // bins the render does not excite, whose taps drift unadapted.
  float PartitionEchoPower(size_t p, const Spectrum& render_power) const;

  // |H|^2 of the last partition: how strongly the echo path still rings at its end.
  void TailPower(Spectrum& power) const;

 private:
  void Constrain(size_t partition, const RealFft& fft);

  std::vector<SplitSpectrum> partitions_;
  size_t next_constrained_ = 0;
  SplitSpectrum gain_{};
  std::array<float, kFftSize> scratch_{};
};

}  // namespace sonalith::aec3
