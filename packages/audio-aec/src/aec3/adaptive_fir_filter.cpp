#include "adaptive_fir_filter.h"

#include <algorithm>

namespace sonalith::aec3 {

AdaptiveFirFilter::AdaptiveFirFilter(size_t num_partitions) : partitions_(num_partitions) {
  Reset();
}

void AdaptiveFirFilter::Reset() {
  for (auto& h : partitions_) h.Clear();
}

// The per-bin products below are written out as (ac - bd, ad + bc), the very operations of a
// complex product, so the results equal the complex arithmetic's for every finite value.
void AdaptiveFirFilter::Filter(const AlignedRenderBuffer& render, FftData& echo) const {
  SplitSpectrum sum;
  sum.Clear();
  float* sum_re = sum.re.data();
  float* sum_im = sum.im.data();
  for (size_t p = 0; p < partitions_.size(); ++p) {
    const SplitSpectrum& x = render.spectrum(p);
    const SplitSpectrum& h = partitions_[p];
    const float* xr = x.re.data();
    const float* xi = x.im.data();
    const float* hr = h.re.data();
    const float* hi = h.im.data();
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) {
      sum_re[k] += hr[k] * xr[k] - hi[k] * xi[k];
      sum_im[k] += hr[k] * xi[k] + hi[k] * xr[k];
    }
  }
  sum.CopyTo(echo);
}

void AdaptiveFirFilter::Adapt(const AlignedRenderBuffer& render, const FftData& gain,
                              const RealFft& fft) {
  gain_.Assign(gain);
  const float* gr = gain_.re.data();
  const float* gi = gain_.im.data();
  for (size_t p = 0; p < partitions_.size(); ++p) {
    const SplitSpectrum& x = render.spectrum(p);
    SplitSpectrum& h = partitions_[p];
    const float* xr = x.re.data();
    const float* xi = x.im.data();
    float* hr = h.re.data();
    float* hi = h.im.data();
    // gain * conj(x)
#pragma omp simd
    for (size_t k = 0; k < kFftBins; ++k) {
      hr[k] += gr[k] * xr[k] + gi[k] * xi[k];
      hi[k] += gi[k] * xr[k] - gr[k] * xi[k];
    }
  }
  Constrain(next_constrained_, fft);
  next_constrained_ = (next_constrained_ + 1) % partitions_.size();
}

void AdaptiveFirFilter::Constrain(size_t partition, const RealFft& fft) {
  fft.Inverse(partitions_[partition], scratch_);
  fft.ForwardTrailingZeros(scratch_.data(), partitions_[partition]);
}

void AdaptiveFirFilter::ShiftForDelayChange(int delay_change_blocks) {
  const int n = static_cast<int>(partitions_.size());
  if (delay_change_blocks >= n || -delay_change_blocks >= n) {
    Reset();
    return;
  }
  if (delay_change_blocks > 0) {
    std::rotate(partitions_.begin(), partitions_.begin() + delay_change_blocks, partitions_.end());
    for (int p = n - delay_change_blocks; p < n; ++p) partitions_[p].Clear();
  } else if (delay_change_blocks < 0) {
    std::rotate(partitions_.rbegin(), partitions_.rbegin() - delay_change_blocks,
                partitions_.rend());
    for (int p = 0; p < -delay_change_blocks; ++p) partitions_[p].Clear();
  }
}

void AdaptiveFirFilter::CopyFrom(const AdaptiveFirFilter& other) {
  const size_t n = std::min(partitions_.size(), other.partitions_.size());
  std::copy(other.partitions_.begin(), other.partitions_.begin() + n, partitions_.begin());
  for (size_t p = n; p < partitions_.size(); ++p) partitions_[p].Clear();
}

float AdaptiveFirFilter::PartitionEchoPower(size_t p, const Spectrum& render_power) const {
  const SplitSpectrum& h = partitions_[p];
  // Separate partial sums, so that each addition need not wait for the one before it.
  constexpr size_t kPartialSums = 8;
  float partial[kPartialSums] = {};
  size_t k = 0;
  for (; k + kPartialSums <= kFftBins; k += kPartialSums) {
#pragma omp simd
    for (size_t l = 0; l < kPartialSums; ++l) {
      const size_t b = k + l;
      partial[l] += (h.re[b] * h.re[b] + h.im[b] * h.im[b]) * render_power[b];
    }
  }
  float sum = 0.f;
  for (; k < kFftBins; ++k) sum += (h.re[k] * h.re[k] + h.im[k] * h.im[k]) * render_power[k];
  for (float s : partial) sum += s;
  return sum;
}

void AdaptiveFirFilter::TailPower(Spectrum& power) const { partitions_.back().Power(power); }

}  // namespace sonalith::aec3
