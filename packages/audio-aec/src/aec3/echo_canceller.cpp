#include "echo_canceller.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sonalith::aec3 {
namespace {

// Longest echo delay the alignment can follow.
constexpr size_t kMaxDelaySamples = 512 * kSampleRateHz / 1000;
constexpr double kHighPassCutoffHz = 80.0;
constexpr double kButterworthQ = 0.70710678;
// The configuration's headroom is counted at 16 kHz.
constexpr size_t kConfigRateRatio = kSampleRateHz / 16000;
// A capture sample this close to full scale (16-bit scale) counts as clipped.
constexpr float kSaturationLevel = 32000.f;
// The linear stage counts as converged in a block whose error keeps at most this share of the
// capture energy: 6 dB of cancellation, the most the per-bin ERLE limits let the estimates
// reach, so a block that cancels less cannot tell how much echo the suppressor still faces.
constexpr float kConvergedErrorShare = 0.25f;

size_t PartitionsFor(size_t config_blocks) {
  float seconds = static_cast<float>(config_blocks) * kConfigBlockSeconds;
  return static_cast<size_t>(std::ceil(seconds * kSampleRateHz / kBlockSize - 1e-3f));
}

float MeanSquare(const float* x, size_t n) {
  return std::inner_product(x, x + n, x, 0.f) / static_cast<float>(n);
}

}  // namespace

std::unique_ptr<EchoCanceller> EchoCanceller::Create(const Params& params, const char** error) {
  const char* problem = nullptr;
  if (params.capture_rate_hz != kSampleRateHz || params.render_rate_hz != kSampleRateHz) {
    problem = "only 48000 Hz is supported";
  } else if (params.capture_channels != 1 || params.render_channels != 1) {
    problem = "only one capture and one render channel are supported";
  } else if (params.noise_suppression) {
    problem = "noise suppression is not available in this canceller";
  } else if (params.gain_control) {
    problem = "gain control is not available in this canceller";
  } else if (params.initial_delay_ms && (*params.initial_delay_ms < 0 ||
                                         *params.initial_delay_ms > 500)) {
    problem = "initial delay out of range";
  } else {
    EchoCanceller3Config copy = params.config;
    if (!EchoCanceller3Config::Validate(&copy)) problem = "invalid echo canceller configuration";
  }
  if (problem != nullptr) {
    if (error != nullptr) *error = problem;
    return nullptr;
  }
  return std::unique_ptr<EchoCanceller>(new EchoCanceller(params));
}

EchoCanceller::EchoCanceller(const Params& params)
    : config_(params.config),
      num_partitions_(PartitionsFor(params.config.filter.refined.length_blocks)),
      delay_estimator_(config_),
      render_buffer_(num_partitions_, kMaxDelaySamples),
      subtractor_(config_, num_partitions_),
      erle_(config_),
      residual_echo_(config_),
      nearend_detector_(config_),
      suppression_gain_(config_),
      comfort_noise_(config_.comfort_noise.noise_floor_dbfs) {
  if (params.high_pass_filter) {
    high_pass_.emplace(std::array{BiquadDesign::HighPass(kHighPassCutoffHz, kSampleRateHz,
                                                         kButterworthQ)});
  }
  if (params.initial_delay_ms) {
    size_t samples = static_cast<size_t>(*params.initial_delay_ms) * kSampleRateHz / 1000;
    render_buffer_.SetDelayBlocks(samples / kBlockSize, fft_);
  }
}

Status EchoCanceller::HandleRender(std::span<const float> frame) {
  if (frame.size() != kFrameSize) return {"render frame must hold 480 samples"};
  render_queue_.Push(frame);
  return {};
}

Status EchoCanceller::ProcessCapture(std::span<const float> input, bool /*level_changed*/,
                                     std::span<float> output, Metrics* metrics) {
  if (input.size() != kFrameSize || output.size() != kFrameSize) {
    return {"capture frame must hold 480 samples"};
  }
  const float* render = render_queue_.Pop();
  for (size_t i = 0; i < kFrameSize; ++i) {
    render_scaled_[i] = render[i] * kSampleScale;
    capture_scaled_[i] = input[i] * kSampleScale;
  }
  if (high_pass_) high_pass_->Process(capture_scaled_.data(), capture_scaled_.data(), kFrameSize);
  for (size_t b = 0; b < kBlocksPerFrame; ++b) {
    ProcessBlock(render_scaled_.data() + b * kBlockSize, capture_scaled_.data() + b * kBlockSize);
  }
  for (size_t i = 0; i < kFrameSize; ++i) output[i] = capture_scaled_[i] / kSampleScale;
  if (metrics != nullptr) *metrics = GetMetrics();
  return {};
}

EchoCanceller::Metrics EchoCanceller::GetMetrics() const {
  Metrics m;
  m.echo_return_loss = erl_.erl_db();
  m.echo_return_loss_enhancement = erle_.fullband_db();
  if (auto d = delay_estimator_.delay_samples()) {
    m.delay_ms = static_cast<int>(std::lround(*d * 1000.f / kSampleRateHz));
  }
  return m;
}

void EchoCanceller::UpdateAlignment() {
  auto delay = delay_estimator_.delay_samples();
  if (!delay) return;
  // The filter starts a little before the direct path so that it also sees the pre-ringing
  // of the estimate.
  const float headroom = static_cast<float>(config_.delay.delay_headroom_samples * kConfigRateRatio);
  const float lead = *delay - headroom;
  const size_t target = lead <= 0.f ? 0 : static_cast<size_t>(lead) / kBlockSize;
  const size_t current = render_buffer_.delay_blocks();
  if (target == current) return;
  // Within the hysteresis the current alignment still covers the direct path: keep it.
  const float offset = *delay - static_cast<float>(current * kBlockSize);
  const float hysteresis = static_cast<float>((config_.delay.hysteresis_limit_blocks + 1) * kBlockSize);
  if (offset >= headroom && offset < hysteresis) return;
  render_buffer_.SetDelayBlocks(target, fft_);
  subtractor_.ShiftForDelayChange(static_cast<int>(target) - static_cast<int>(current));
}

void EchoCanceller::ProcessBlock(const float* render, float* capture) {
  const float render_limit = config_.render_levels.active_render_limit;
  const float render_limit_power = render_limit * render_limit;
  delay_estimator_.Update(render, capture, MeanSquare(render, kBlockSize) > render_limit_power);
  render_buffer_.Insert(render, fft_);
  UpdateAlignment();

  const float* aligned = render_buffer_.aligned_block();
  const float aligned_power = MeanSquare(aligned, kBlockSize);
  const bool render_active = aligned_power > render_limit_power;
  const bool saturated = std::any_of(capture, capture + kBlockSize,
                                     [](float v) { return std::fabs(v) >= kSaturationLevel; });

  fft_.ForwardPadded(capture, capture_spectrum_);
  PowerSpectrum(capture_spectrum_, capture_power_);
  subtractor_.Process(render_buffer_, capture, capture_spectrum_, render_active, fft_, linear_);

  // capture still holds the block before echo removal here.
  const float capture_power = MeanSquare(capture, kBlockSize);
  const bool linear_converged =
      MeanSquare(linear_.error.data(), kBlockSize) < kConvergedErrorShare * capture_power;
  erle_.Update(render_buffer_.newest_power(), capture_power_, linear_.error_power, render_active,
               linear_converged);
  erl_.Update(aligned_power, capture_power, render_active);
  noise_.Update(linear_.error_power);

  const float nearend_rate = 1.f / static_cast<float>(config_.suppressor.nearend_average_blocks);
  for (size_t k = 0; k < kFftBins; ++k) nearend_[k] += nearend_rate * (linear_.error_power[k] - nearend_[k]);

  const bool linear_usable = config_.filter.use_linear_filter &&
                             delay_estimator_.delay_samples().has_value() &&
                             (linear_.refined_converged ||
                              config_.echo_removal_control.linear_and_stable_echo_path);
  subtractor_.TailPower(tail_);
  residual_echo_.Estimate(linear_usable, linear_.echo_power, erle_.erle(),
                          render_buffer_.power(num_partitions_ - 1), tail_, saturated,
                          capture_power_, residual_);
  nearend_detector_.Update(nearend_, residual_, noise_.noise());
  suppression_gain_.Compute(nearend_, residual_, noise_.noise(),
                            nearend_detector_.is_nearend_state(), gain_);

  synthesis_.Analyze(linear_.error.data(), fft_, output_spectrum_);
  for (size_t k = 0; k < kFftBins; ++k) output_spectrum_[k] *= gain_[k];
  comfort_noise_.Add(noise_.noise(), gain_, output_spectrum_);
  synthesis_.Synthesize(output_spectrum_, fft_, capture);
}

}  // namespace sonalith::aec3
