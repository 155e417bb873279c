#include "adaptive_fir_filter.h"

#include <algorithm>

namespace sonalith::aec3 {

AdaptiveFirFilter::AdaptiveFirFilter(size_t num_partitions) : partitions_(num_partitions) {
  Reset();
}

void AdaptiveFirFilter::Reset() {
  for (auto& h : partitions_) h.fill({0.f, 0.f});
}

void AdaptiveFirFilter::Filter(const AlignedRenderBuffer& render, FftData& echo) const {
  echo.fill({0.f, 0.f});
  for (size_t p = 0; p < partitions_.size(); ++p) {
    const FftData& x = render.spectrum(p);
    const FftData& h = partitions_[p];
    for (size_t k = 0; k < kFftBins; ++k) echo[k] += h[k] * x[k];
  }
}

void AdaptiveFirFilter::Adapt(const AlignedRenderBuffer& render, const FftData& gain,
                              const RealFft& fft) {
  for (size_t p = 0; p < partitions_.size(); ++p) {
    const FftData& x = render.spectrum(p);
    FftData& h = partitions_[p];
    for (size_t k = 0; k < kFftBins; ++k) h[k] += gain[k] * std::conj(x[k]);
  }
  Constrain(next_constrained_, fft);
  next_constrained_ = (next_constrained_ + 1) % partitions_.size();
}

void AdaptiveFirFilter::Constrain(size_t partition, const RealFft& fft) {
  fft.Inverse(partitions_[partition], scratch_);
  std::fill(scratch_.begin() + kBlockSize, scratch_.end(), 0.f);
  fft.Forward(scratch_, partitions_[partition]);
}

void AdaptiveFirFilter::ShiftForDelayChange(int delay_change_blocks) {
  const int n = static_cast<int>(partitions_.size());
  if (delay_change_blocks >= n || -delay_change_blocks >= n) {
    Reset();
    return;
  }
  if (delay_change_blocks > 0) {
    std::rotate(partitions_.begin(), partitions_.begin() + delay_change_blocks, partitions_.end());
    for (int p = n - delay_change_blocks; p < n; ++p) partitions_[p].fill({0.f, 0.f});
  } else if (delay_change_blocks < 0) {
    std::rotate(partitions_.rbegin(), partitions_.rbegin() - delay_change_blocks,
                partitions_.rend());
    for (int p = 0; p < -delay_change_blocks; ++p) partitions_[p].fill({0.f, 0.f});
  }
}

void AdaptiveFirFilter::CopyFrom(const AdaptiveFirFilter& other) {
  const size_t n = std::min(partitions_.size(), other.partitions_.size());
  std::copy(other.partitions_.begin(), other.partitions_.begin() + n, partitions_.begin());
  for (size_t p = n; p < partitions_.size(); ++p) partitions_[p].fill({0.f, 0.f});
}

void AdaptiveFirFilter::TailPower(Spectrum& power) const {
  PowerSpectrum(partitions_.back(), power);
}

}  // namespace sonalith::aec3
