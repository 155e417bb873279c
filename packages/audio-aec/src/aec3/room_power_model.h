#pragma once

#include <array>

#include "fft_data.h"

namespace sonalith::aec3 {

// The room in the power domain: per band, the echo power of a block is a weighted sum of the
// render power over the kDirectTaps blocks from a little before the alignment, plus a weight on
// the render beyond them, decaying at the room's rate (its reverberation). The linear filter
// spans only its own length and needs the echo's phase; this model needs neither, so it
// predicts the echo of a long or unsettled room that the filter explains only in part, which is
// what the near-end detector weighs a capture against.
class RoomPowerModel {
 public:
  static constexpr size_t kDirectTaps = 32;
  static constexpr size_t kBands = 25;
  // The direct taps start this many blocks before the alignment: an alignment a little late
  // would otherwise leave every echo onset unpredicted.
  static constexpr size_t kLeadBlocks = 16;

  // newest_render_power: the render block just played; delay_blocks: the alignment, in blocks
  // back from it; aligned_render_power: the render block at the alignment, whose spectrum
  // spreads each band's prediction over its bins; decay: the room's power decay per block.
  // Writes the capture's predicted echo power per bin.
  void Predict(const Spectrum& newest_render_power, size_t delay_blocks,
               const Spectrum& aligned_render_power, float decay, Spectrum& echo_power);
  // Learns from the capture of the block just predicted, less the noise (NLMS per band, the
  // weights kept non-negative): call it only for a block whose capture is echo.
  void Learn(const Spectrum& capture_power, const Spectrum& noise_power);
  // The block just predicted, as the room learned over about the last two seconds of learning
  // (the weights averaged) rather than as the quick NLMS has it now. The quick weights follow
  // the room within a tenth of a second, and so take up a talker's first syllables, which no
  // test can yet tell from echo, as the room's; the average holds little of them.
  void PredictSteady(Spectrum& echo_power) const;
  int learned_blocks() const { return learned_blocks_; }

 private:
  static constexpr size_t kWeights = kDirectTaps + 1;  // the last one weighs the tail
  static constexpr size_t kHistory = 128 + kLeadBlocks + kDirectTaps;
  const std::array<float, kBands>& Past(size_t blocks_back) const {
    return history_[(newest_ + blocks_back) % kHistory];
  }
  float Input(size_t weight, size_t band) const {
    return weight < kDirectTaps ? Past(first_tap_ + weight)[band] : tail_[band];
  }
  // The first tap moved by this many blocks: the weights move the other way, so that each
  // keeps the lag it models.
  void Shift(int first_tap_change_blocks);

  // Band power of the render, newest first from newest_ (a ring).
  std::array<std::array<float, kBands>, kHistory> history_{};
  size_t newest_ = 0;
  size_t first_tap_ = 0;  // blocks back from the newest render
  // The render that has left the direct taps, decaying at the room's rate.
  std::array<float, kBands> tail_{};
  using Weights = std::array<std::array<float, kWeights>, kBands>;
  Weights weights_{};
  Weights steady_weights_{};
  std::array<float, kBands> prediction_{};
  // The echo power per band that weights give for the render now held.
  void Weigh(const Weights& weights, std::array<float, kBands>& band_power) const;
  // Spreads a prediction per band over the bins by the render's shape.
  void Spread(const std::array<float, kBands>& band_power, Spectrum& echo_power) const;

  // Per-bin render power at the alignment, smoothed over a few blocks, and its band sums: how
  // a band's echo spreads over its bins.
  Spectrum shape_{};
  std::array<float, kBands> shape_sum_{};
  // The NLMS norm, averaged over the blocks learned from.
  std::array<float, kBands> norm_average_{};
  int learned_blocks_ = 0;
};

}  // namespace sonalith::aec3
