#pragma once

#include <array>
#include <vector>

#include "fft_data.h"
#include "real_fft.h"

namespace sonalith::aec3 {

// Render history in the time domain and, for the adaptive filters, the spectra of the render
// blocks aligned to the capture by the applied delay: spectrum(0) is the newest aligned block,
// spectrum(p) the one p blocks older.
class AlignedRenderBuffer {
 public:
  // Room for delays up to max_delay_samples and filters of num_partitions blocks.
  AlignedRenderBuffer(size_t num_partitions, size_t max_delay_samples);

  // Appends one render block and transforms the newly aligned block.
  void Insert(const float* block, const RealFft& fft);

  // Changes the alignment (in whole blocks) and recomputes every stored spectrum.
  void SetDelayBlocks(size_t delay_blocks, const RealFft& fft);
  size_t delay_blocks() const { return delay_blocks_; }
  size_t max_delay_blocks() const { return max_delay_blocks_; }

  const SplitSpectrum& spectrum(size_t partition) const;
  // Render power per bin summed over the first num_partitions spectra: the normaliser of the
  // adaptive filters.
  void SumPower(size_t num_partitions, Spectrum& power) const;
  // Power of the newest aligned block, and of the block num_partitions - 1 older.
  const Spectrum& newest_power() const { return power_[newest_]; }
  const Spectrum& power(size_t partition) const;
  // The newest aligned block in the time domain.
  const float* aligned_block() const;

 private:
  void Transform(size_t blocks_back, SplitSpectrum& out, Spectrum& power, const RealFft& fft);
  size_t TimeIndex(size_t samples_back) const;
  // Copies n samples in time order, the oldest of them oldest_back samples back.
  void CopyHistory(size_t oldest_back, size_t n, float* out) const;

  const size_t num_partitions_;
  std::vector<float> time_;  // ring of the last time_.size() render samples
  size_t time_write_ = 0;
  std::vector<SplitSpectrum> spectra_;
  std::vector<Spectrum> power_;
  size_t newest_ = 0;
  size_t delay_blocks_ = 0;
  size_t max_delay_blocks_ = 0;
  std::array<float, kFftSize> scratch_{};
  std::array<float, kBlockSize> aligned_{};
};

}  // namespace sonalith::aec3
