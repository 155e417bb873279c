#include "room_power_model.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace sonalith::aec3 {
namespace {

// Band edges in bins of 100 Hz: narrow at low frequencies, about a sixth of an octave above
// 1 kHz.
constexpr std::array<size_t, RoomPowerModel::kBands + 1> kEdges = {
    0,  1,  2,  3,  4,  5,  6,  8,   10,  12,  15,  18,  22,
    27, 33, 40, 48, 58, 70, 85, 102, 122, 146, 175, 210, kFftBins};

constexpr std::array<uint8_t, kFftBins> BandTable() {
  std::array<uint8_t, kFftBins> table{};
  for (size_t b = 0; b < RoomPowerModel::kBands; ++b) {
    for (size_t k = kEdges[b]; k < kEdges[b + 1]; ++k) table[k] = static_cast<uint8_t>(b);
  }
  return table;
}
constexpr std::array<uint8_t, kFftBins> kBandOfBin = BandTable();

constexpr float kStep = 0.05f;
// The steady weights average the quick ones over about 400 learned blocks (two seconds), and
// over all of them until there are as many.
constexpr float kSteadyRate = 0.0025f;
constexpr float kShapeRate = 0.3f;
// A render that starts after a pause gives a small norm: the usual norm, averaged over about
// a hundred blocks, is added to it, or one such block would set a weight far too high.
constexpr float kNormRate = 0.01f;

}  // namespace

void RoomPowerModel::Predict(const Spectrum& newest_render_power, size_t delay_blocks,
                             const Spectrum& aligned_render_power, float decay,
                             Spectrum& echo_power) {
  newest_ = (newest_ + kHistory - 1) % kHistory;
  const size_t first_tap =
      std::min(delay_blocks - std::min(delay_blocks, kLeadBlocks), kHistory - kDirectTaps - 1);
  if (first_tap != first_tap_) {
    Shift(static_cast<int>(first_tap) - static_cast<int>(first_tap_));
    first_tap_ = first_tap;
  }
  std::array<float, kBands>& newest = history_[newest_];
  newest.fill(0.f);
  shape_sum_.fill(0.f);
  for (size_t k = 0; k < kFftBins; ++k) {
    newest[kBandOfBin[k]] += newest_render_power[k];
    shape_[k] += kShapeRate * (aligned_render_power[k] - shape_[k]);
    shape_sum_[kBandOfBin[k]] += shape_[k];
  }
  const std::array<float, kBands>& leaving = Past(first_tap_ + kDirectTaps);
  for (size_t b = 0; b < kBands; ++b) tail_[b] = decay * tail_[b] + leaving[b];
  Weigh(weights_, prediction_);
  Spread(prediction_, echo_power);
}

void RoomPowerModel::PredictSteady(Spectrum& echo_power) const {
  std::array<float, kBands> prediction;
  Weigh(steady_weights_, prediction);
  Spread(prediction, echo_power);
}

void RoomPowerModel::Weigh(const Weights& weights, std::array<float, kBands>& band_power) const {
  band_power.fill(0.f);
  for (size_t j = 0; j < kWeights; ++j) {
    for (size_t b = 0; b < kBands; ++b) band_power[b] += weights[b][j] * Input(j, b);
  }
}

void RoomPowerModel::Spread(const std::array<float, kBands>& band_power,
                            Spectrum& echo_power) const {
  for (size_t k = 0; k < kFftBins; ++k) {
    const size_t b = kBandOfBin[k];
    echo_power[k] = shape_sum_[b] > 0.f ? band_power[b] * shape_[k] / shape_sum_[b] : 0.f;
  }
}

void RoomPowerModel::Learn(const Spectrum& capture_power, const Spectrum& noise_power) {
  std::array<float, kBands> echo{};
  for (size_t k = 0; k < kFftBins; ++k) {
    echo[kBandOfBin[k]] += std::max(0.f, capture_power[k] - noise_power[k]);
  }
  for (size_t b = 0; b < kBands; ++b) {
    float norm = 0.f;
    for (size_t j = 0; j < kWeights; ++j) norm += Input(j, b) * Input(j, b);
    if (!(norm > 0.f)) continue;
    norm_average_[b] += kNormRate * (norm - norm_average_[b]);
    const float step = kStep * (echo[b] - prediction_[b]) / (norm + norm_average_[b]);
    for (size_t j = 0; j < kWeights; ++j) {
      weights_[b][j] = std::max(0.f, weights_[b][j] + step * Input(j, b));
    }
  }
  const float steady_rate =
      std::max(kSteadyRate, 1.f / (static_cast<float>(learned_blocks_) + 1.f));
  for (size_t b = 0; b < kBands; ++b) {
    for (size_t j = 0; j < kWeights; ++j) {
      steady_weights_[b][j] += steady_rate * (weights_[b][j] - steady_weights_[b][j]);
    }
  }
  // A call can run for months: the count stops rather than overflow.
  if (learned_blocks_ < std::numeric_limits<int>::max()) ++learned_blocks_;
}

void RoomPowerModel::Shift(int first_tap_change_blocks) {
  for (auto* weights : {&weights_, &steady_weights_}) {
    for (auto& w : *weights) {
      std::array<float, kDirectTaps> moved{};
      for (size_t j = 0; j < kDirectTaps; ++j) {
        const long from = static_cast<long>(j) + first_tap_change_blocks;
        if (from >= 0 && from < static_cast<long>(kDirectTaps)) moved[j] = w[from];
      }
      std::copy(moved.begin(), moved.end(), w.begin());
    }
  }
}

}  // namespace sonalith::aec3
