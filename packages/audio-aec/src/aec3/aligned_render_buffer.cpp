#include "aligned_render_buffer.h"

#include <algorithm>

namespace sonalith::aec3 {

AlignedRenderBuffer::AlignedRenderBuffer(size_t num_partitions, size_t max_delay_samples)
    : num_partitions_(num_partitions),
      time_(max_delay_samples + (num_partitions + 2) * kBlockSize, 0.f),
      spectra_(num_partitions),
      power_(num_partitions),
      max_delay_blocks_(max_delay_samples / kBlockSize) {
  for (auto& s : spectra_) s.Clear();
  for (auto& p : power_) p.fill(0.f);
}

size_t AlignedRenderBuffer::TimeIndex(size_t samples_back) const {
  // samples_back = 1 is the newest sample.
  return (time_write_ + time_.size() - samples_back) % time_.size();
}

void AlignedRenderBuffer::CopyHistory(size_t oldest_back, size_t n, float* out) const {
  // The ring wraps at most once inside the span: copy it as one or two runs.
  const size_t start = TimeIndex(oldest_back);
  const size_t first = std::min(n, time_.size() - start);
  std::copy_n(time_.begin() + start, first, out);
  std::copy_n(time_.begin(), n - first, out + first);
}

void AlignedRenderBuffer::Transform(size_t blocks_back, SplitSpectrum& out, Spectrum& power,
                                    const RealFft& fft) {
  // The transform spans the aligned block and the one before it (overlap-save).
  size_t newest_back = (delay_blocks_ + blocks_back) * kBlockSize;
  CopyHistory(newest_back + kFftSize, kFftSize, scratch_.data());
  fft.Forward(scratch_, out);
  out.Power(power);
}

void AlignedRenderBuffer::Insert(const float* block, const RealFft& fft) {
  // The ring wraps at most once inside a block: one or two runs.
  const size_t first = std::min(kBlockSize, time_.size() - time_write_);
  std::copy_n(block, first, time_.begin() + time_write_);
  std::copy_n(block + first, kBlockSize - first, time_.begin());
  time_write_ = (time_write_ + kBlockSize) % time_.size();
  newest_ = newest_ == 0 ? num_partitions_ - 1 : newest_ - 1;
  Transform(0, spectra_[newest_], power_[newest_], fft);
  size_t back = delay_blocks_ * kBlockSize;
  CopyHistory(back + kBlockSize, kBlockSize, aligned_.data());
}

void AlignedRenderBuffer::SetDelayBlocks(size_t delay_blocks, const RealFft& fft) {
  size_t max_blocks = (time_.size() / kBlockSize) - num_partitions_ - 2;
  delay_blocks_ = std::min(delay_blocks, max_blocks);
  for (size_t p = 0; p < num_partitions_; ++p) {
    size_t slot = (newest_ + p) % num_partitions_;
    Transform(p, spectra_[slot], power_[slot], fft);
  }
  size_t back = delay_blocks_ * kBlockSize;
  CopyHistory(back + kBlockSize, kBlockSize, aligned_.data());
}

const SplitSpectrum& AlignedRenderBuffer::spectrum(size_t partition) const {
  return spectra_[(newest_ + partition) % num_partitions_];
}

const Spectrum& AlignedRenderBuffer::power(size_t partition) const {
  return power_[(newest_ + partition) % num_partitions_];
}

void AlignedRenderBuffer::SumPower(size_t num_partitions, Spectrum& power) const {
  // Two partitions per pass halve the passes over the sum.
  power.fill(0.f);
  size_t p = 0;
  for (; p + 2 <= num_partitions; p += 2) {
    const float* a = this->power(p).data();
    const float* b = this->power(p + 1).data();
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) power[k] += a[k] + b[k];
  }
  for (; p < num_partitions; ++p) {
    const float* a = this->power(p).data();
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) power[k] += a[k];
  }
}

const float* AlignedRenderBuffer::aligned_block() const { return aligned_.data(); }

}  // namespace sonalith::aec3
