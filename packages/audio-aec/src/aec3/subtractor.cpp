#include "subtractor.h"

#include <algorithm>
#include <cmath>

#include "block_energy.h"

namespace sonalith::aec3 {
namespace {

// The configuration's noise gates are render powers summed over its filter of 4 ms blocks,
// transformed over 2 x 64 samples; ours are summed over 5 ms blocks transformed over 480.
float ScaleGate(float gate, size_t config_blocks, size_t num_partitions) {
  return gate * static_cast<float>(kFftSize * num_partitions) /
         (2.f * kConfigBlockSamplesAt16k * static_cast<float>(config_blocks));
}

// Blocks in a row that one filter must beat the other before it is copied over.
constexpr int kCopyHangoverBlocks = 4;
constexpr float kClearlyBetter = 0.5f;
constexpr float kConvergedErle = 2.f;  // about 3 dB of linear cancellation

}  // namespace

Subtractor::Subtractor(const EchoCanceller3Config& config, size_t num_partitions)
    : config_(config.filter),
      refined_(num_partitions),
      coarse_(num_partitions),
      refined_gate_(ScaleGate(config.filter.refined.noise_gate,
                              config.filter.refined.length_blocks, num_partitions)),
      coarse_gate_(ScaleGate(config.filter.coarse.noise_gate, config.filter.coarse.length_blocks,
                             num_partitions)) {
  error_uncertainty_.fill(config_.refined.error_ceil);
}

void Subtractor::ShiftForDelayChange(int delay_change_blocks, int hold_blocks, float tail_decay) {
  if (delay_change_blocks > 0 && hold_blocks > 0) {
    // What the tail holds now, a hold from an earlier move included.
    Spectrum tail;
    TailPower(tail);
    const float decay = std::pow(tail_decay, static_cast<float>(delay_change_blocks));
    for (size_t k = 0; k < kFftBins; ++k) held_tail_[k] = tail[k] * decay;
    tail_hold_blocks_ = hold_blocks;
  }
  refined_.ShiftForDelayChange(delay_change_blocks);
  coarse_.ShiftForDelayChange(delay_change_blocks);
}

void Subtractor::TailPower(Spectrum& power) const {
  refined_.TailPower(power);
  if (tail_hold_blocks_ == 0) return;
  for (size_t k = 0; k < kFftBins; ++k) power[k] = std::max(power[k], held_tail_[k]);
}

void Subtractor::Predict(const AdaptiveFirFilter& filter, const AlignedRenderBuffer& render,
                         const float* capture, std::array<float, kBlockSize>& error,
                         FftData& spectrum, const RealFft& fft) {
  filter.Filter(render, echo_);
  fft.Inverse(echo_, time_);
  for (size_t i = 0; i < kBlockSize; ++i) error[i] = capture[i] - time_[kBlockSize + i];
  fft.ForwardPadded(error.data(), spectrum);
}

void Subtractor::AdaptCoarse(const AlignedRenderBuffer& render, const RealFft& fft) {
  for (size_t k = 0; k < kFftBins; ++k) {
    gain_[k] = render_power_[k] > coarse_gate_
                   ? coarse_spectrum_[k] * (config_.coarse.rate / render_power_[k])
                   : std::complex<float>(0.f, 0.f);
  }
  coarse_.Adapt(render, gain_, fft);
}

void Subtractor::AdaptRefined(const AlignedRenderBuffer& render, bool diverged,
                              const RealFft& fft) {
  const float partitions = static_cast<float>(refined_.num_partitions());
  const float leakage =
      diverged ? config_.refined.leakage_diverged : config_.refined.leakage_converged;
  for (size_t k = 0; k < kFftBins; ++k) {
    float x2 = render_power_[k];
    float& h_error = error_uncertainty_[k];
    if (x2 > refined_gate_) {
      float e2 = std::norm(refined_spectrum_[k]);
      float mu = h_error / (0.5f * h_error * x2 + partitions * e2);
      gain_[k] = refined_spectrum_[k] * mu;
      h_error -= 0.5f * mu * x2 * h_error;
    } else {
      gain_[k] = {0.f, 0.f};
    }
    h_error = std::clamp(h_error + leakage, config_.refined.error_floor,
                         config_.refined.error_ceil);
  }
  refined_.Adapt(render, gain_, fft);
}

void Subtractor::Process(const AlignedRenderBuffer& render, const float* capture,
                         const FftData& capture_spectrum, bool render_active, const RealFft& fft,
                         Output& out) {
  if (tail_hold_blocks_ > 0) --tail_hold_blocks_;
  render.SumPower(refined_.num_partitions(), render_power_);
  Predict(refined_, render, capture, refined_error_, refined_spectrum_, fft);
  Predict(coarse_, render, capture, coarse_error_, coarse_spectrum_, fft);

  const float capture_energy = Energy(capture, kBlockSize);
  const float refined_energy = Energy(refined_error_.data(), kBlockSize);
  const float coarse_energy = Energy(coarse_error_.data(), kBlockSize);
  const bool diverged = refined_energy > 2.f * capture_energy + 1.f;

  if (render_active) {
    AdaptCoarse(render, fft);
    AdaptRefined(render, diverged, fft);

    // The better filter is copied into the worse one when the difference persists.
    coarse_better_blocks_ =
        coarse_energy < kClearlyBetter * refined_energy ? coarse_better_blocks_ + 1 : 0;
    refined_better_blocks_ =
        refined_energy < kClearlyBetter * coarse_energy ? refined_better_blocks_ + 1 : 0;
    if (coarse_better_blocks_ >= kCopyHangoverBlocks) {
      refined_.CopyFrom(coarse_);
      // The copied filter is as uncertain as the coarse one: let the refined step grow again.
      error_uncertainty_.fill(0.5f * config_.refined.error_ceil);
      coarse_better_blocks_ = 0;
    } else if (refined_better_blocks_ >= kCopyHangoverBlocks) {
      coarse_.CopyFrom(refined_);
      refined_better_blocks_ = 0;
    }
    capture_energy_smoothed_ += 0.05f * (capture_energy - capture_energy_smoothed_);
    refined_energy_smoothed_ += 0.05f * (std::min(refined_energy, coarse_energy) -
                                         refined_energy_smoothed_);
    refined_only_smoothed_ += 0.05f * (refined_energy - refined_only_smoothed_);
    coarse_energy_smoothed_ += 0.05f * (coarse_energy - coarse_energy_smoothed_);
  }
  if (diverged) refined_.Reset();
  out.refined_reset = diverged;

  const bool use_coarse =
      config_.enable_coarse_filter_output_usage && coarse_energy < refined_energy;
  out.error = use_coarse ? coarse_error_ : refined_error_;
  out.capture_energy = capture_energy;
  out.error_energy = use_coarse ? coarse_energy : refined_energy;
  out.error_spectrum = use_coarse ? coarse_spectrum_ : refined_spectrum_;
  for (size_t k = 0; k < kFftBins; ++k) {
    out.error_power[k] = std::norm(out.error_spectrum[k]);
    out.echo_power[k] = std::norm(capture_spectrum[k] - out.error_spectrum[k]);
  }
  out.refined_converged =
      capture_energy_smoothed_ > kConvergedErle * refined_energy_smoothed_;
}

}  // namespace sonalith::aec3
