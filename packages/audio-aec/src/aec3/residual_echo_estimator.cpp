#include "residual_echo_estimator.h"

#include <algorithm>
#include <cmath>

namespace sonalith::aec3 {
namespace {

// Power decay per 5 ms block of the longest reverberation modelled: RT60 of about 1.2 s.
constexpr float kLongestDecay = 0.977f;
// The room's own reading after the far end stops comes out short by up to a third in long
// rooms (the render's fade-out blurs the start of the ring-down): the tail may ring half as long
// again as the reading says.
constexpr float kRoomDecayMargin = 1.5f;
// An ERLE this close to one says the filter models next to nothing: the echo left is counted as
// at most ten times the estimate.
constexpr float kLowestErle = 1.1f;
// The echo path's gain is averaged over about a second of blocks the filter explains, and the
// fallback allows it 3 dB: the gain varies from block to block with the render's spectrum.
constexpr float kEchoPathGainRate = 0.005f;
constexpr float kEchoPathGainMargin = 2.f;

}  // namespace

ResidualEchoEstimator::ResidualEchoEstimator(const EchoCanceller3Config& config)
    : config_(config.ep_strength),
      // The configured decay is per 4 ms block; ours are 5 ms long.
      configured_decay_(std::pow(std::fabs(config.ep_strength.default_len),
                                 (kBlockSize / static_cast<float>(kSampleRateHz)) /
                                     kConfigBlockSeconds)),
      filter_decay_(configured_decay_),
      tail_decay_(configured_decay_) {}

void ResidualEchoEstimator::SetMeasuredDecay(float decay_per_block) {
  filter_decay_ = decay_per_block;
  UpdateTailDecay();
}

void ResidualEchoEstimator::SetRoomDecay(float decay_per_block) {
  room_bound_ = std::pow(decay_per_block, 1.f / kRoomDecayMargin);
  UpdateTailDecay();
}

void ResidualEchoEstimator::UpdateTailDecay() {
  tail_decay_ = std::clamp(std::min(filter_decay_, room_bound_), configured_decay_, kLongestDecay);
}

void ResidualEchoEstimator::LearnEchoPathGain(const Spectrum& capture_power) {
  for (size_t k = 0; k < kFftBins; ++k) {
    learned_capture_[k] += kEchoPathGainRate * (capture_power[k] - learned_capture_[k]);
    learned_envelope_[k] += kEchoPathGainRate * (render_envelope_[k] - learned_envelope_[k]);
  }
  echo_path_gain_confirmed_ = true;
}

float ResidualEchoEstimator::ResidualPerEcho(float erle, float ceiling) {
  if (!(erle < ceiling) || !(ceiling > kLowestErle)) return 1.f / erle;
  const float measured = std::max(erle, kLowestErle);
  return 1.f / (measured - 1.f) - 1.f / (ceiling - 1.f) + 1.f / ceiling;
}

void ResidualEchoEstimator::Estimate(bool linear_usable, const Spectrum& echo_power,
                                     const Spectrum& erle, const Spectrum& erle_ceiling,
                                     const Spectrum& aligned_render_power,
                                     const Spectrum& render_power,
                                     const Spectrum& tail_response, bool capture_saturated,
                                     const Spectrum& capture_power, Spectrum& residual) {
  if (capture_saturated && config_.echo_can_saturate) {
    residual = capture_power;
    return;
  }
  float tail_mean = 0.f;
  if (config_.use_conservative_tail_frequency_response) {
    for (float t : tail_response) tail_mean += t;
    tail_mean /= kFftBins;
  }
  for (size_t k = 0; k < kFftBins; ++k) {
    float tail = std::max(tail_response[k], tail_mean);
    reverb_[k] = reverb_[k] * tail_decay_ + tail * render_power[k];
    render_envelope_[k] = std::max(aligned_render_power[k], render_envelope_[k] * tail_decay_);
    if (linear_usable) {
      residual[k] = echo_power[k] * ResidualPerEcho(erle[k], erle_ceiling[k]) + reverb_[k];
    } else {
      float gain = config_.default_gain;
      if (echo_path_gain_confirmed_ && learned_envelope_[k] > 0.f) {
        gain = std::min(gain, kEchoPathGainMargin * learned_capture_[k] / learned_envelope_[k]);
      }
      residual[k] = render_envelope_[k] * gain + reverb_[k];
    }
  }
}

}  // namespace sonalith::aec3
