#pragma once

#include <memory>
#include <optional>
#include <span>

#include "aec3_constants.h"
#include "aligned_render_buffer.h"
#include "biquad_cascade.h"
#include "comfort_noise_generator.h"
#include "dominant_nearend_detector.h"
#include "echo_canceller3_config.h"
#include "echo_path_snapshot.h"
#include "erle_estimator.h"
#include "free_decay_estimator.h"
#include "noise_estimator.h"
#include "overlap_add_synthesis.h"
#include "real_fft.h"
#include "render_delay_estimator.h"
#include "render_queue.h"
#include "residual_echo_estimator.h"
#include "room_power_model.h"
#include "subtractor.h"
#include "suppression_gain.h"

namespace sonalith::aec3 {

// Result of an operation: null on success, else a fixed description.
struct Status {
  const char* error = nullptr;
  bool ok() const { return error == nullptr; }
};

// The acoustic echo canceller: one mono 48 kHz stream in 480-sample frames. Far-end frames go
// to HandleRender, microphone frames through ProcessCapture, which removes the echo of the
// far end found at any delay up to 500 ms. The output lags the input by one 5 ms block.
class EchoCanceller {
 public:
  struct Params {
    int capture_rate_hz = kSampleRateHz;
    int render_rate_hz = kSampleRateHz;
    int capture_channels = 1;
    int render_channels = 1;
    EchoCanceller3Config config;
    bool high_pass_filter = false;
    // This canceller has neither a noise suppressor nor a gain control; asking for them fails.
    bool noise_suppression = false;
    bool gain_control = false;
    std::optional<int> initial_delay_ms;
  };

  struct Metrics {
    double echo_return_loss = 0.0;              // dB
    double echo_return_loss_enhancement = 0.0;  // dB
    int delay_ms = -1;                          // -1 until a delay has been found
  };

  // Null with *error set when the parameters cannot be served.
  static std::unique_ptr<EchoCanceller> Create(const Params& params, const char** error);

  size_t frame_size() const { return kFrameSize; }
  // The capture high-pass that high_pass_filter switches on, for measuring what the canceller
  // itself does to the near end apart from it.
  static BiquadCoefficients CaptureHighPass();

  Status HandleRender(std::span<const float> frame);
  Status ProcessCapture(std::span<const float> input, bool level_changed, std::span<float> output,
                        Metrics* metrics);
  Metrics GetMetrics() const;
  // The far end played within the longest echo path and the near end is not talking: the
  // detector does not see the near end dominate, or the suppressor removes most of what the
  // microphone hears (which it does to echo, not to a talker it lets through).
  bool far_end_only() const {
    return render_hangover_blocks_ > 0 &&
           (!nearend_detector_.is_nearend_state() || kept_share_ < kNearendKeptShare);
  }

 private:
  explicit EchoCanceller(const Params& params);
  void ProcessBlock(const float* render, const float* render_filtered, float* capture);
  void UpdateAlignment();
  // Moves the render alignment and the filters with it.
  void Realign(int current_blocks, int target_blocks);
  void ConfirmAlignment();
  void MeasureReverbDecay(size_t peak, size_t n);
  void LearnRoom(bool render_active, bool filter_explains, bool nearend);
  // Keeps the residual estimate at most most_above_prediction times above the room's predicted
  // echo (when given) and, with bound_below, not below it.
  void BoundResidualByRoom(std::optional<float> most_above_prediction, bool bound_below);
  // Keeps the residual estimate at most at the room's predicted echo while a talker is called or
  // passes the detector's tests; while it passes, at most at the lesser of the quick and steady
  // predictions less what the linear stage removed.
  void BoundResidualForTalker(bool talker_passing);
  // Raises the residual estimate to at least the room's predicted echo less the filter's echo
  // estimate.
  void FloorResidualByUnmodelledEcho();
  // Follows the room's steady prediction for this block.
  void FollowSteadyEcho();
  // The capture stands no higher than the echo the room's steady prediction gives.
  bool CaptureWithinSteadyEcho() const;
  // The filter copy and the steady echo both read a talker in the capture, which the detector
  // may not count (yet, or any more).
  bool TalkerBeyondEchoPath() const;
  // Follows the capture and the steady echo over a few syllables.
  void FollowSustainedLevels();
  // Shortly after a call, the talker is back: the detector counts towards the next call, the
  // copy and the steady echo read a talker, and the capture has stood above the steady echo
  // for a while.
  bool TalkerReturnsAfterCall() const;
  // The room's model has learned from its first second of far end.
  bool RoomLearned() const;
  bool TalkerBeforeDetection() const;

  const EchoCanceller3Config config_;
  const size_t num_partitions_;
  RealFft fft_;
  RenderQueue render_queue_;
  std::optional<BiquadCascade<1>> high_pass_;
  // The echo in the capture has passed the capture high-pass: the linear filter and the
  // residual estimate see the render through the same high-pass, so that the filter models
  // the room alone (near-end speech in double talk then loses less to suppression). The delay
  // estimator keeps the render as played.
  std::optional<BiquadCascade<1>> render_high_pass_;
  RenderDelayEstimator delay_estimator_;
  AlignedRenderBuffer render_buffer_;
  Subtractor subtractor_;
  ErleEstimator erle_;
  ErlEstimator erl_;
  NoiseEstimator noise_;
  ResidualEchoEstimator residual_echo_;
  // The room's echo power, predicted from the render alone: what the near-end detector weighs
  // the capture against, and what bounds the residual estimate.
  RoomPowerModel room_model_;
  DominantNearendDetector nearend_detector_;
  EchoPathSnapshot echo_path_snapshot_;
  SuppressionGain suppression_gain_;
  ComfortNoiseGenerator comfort_noise_;
  OverlapAddSynthesis synthesis_;

  int render_hangover_blocks_ = 0;
  bool linear_converged_ = false;
  bool was_nearend_ = false;
  int blocks_without_call_ = 0;  // neither a call nor a talker counting towards one
  int blocks_since_call_ = 1 << 20;  // no call yet
  int blocks_since_converged_ = 0;
  int blocks_since_nearend_ = 1 << 20;  // no near end yet
  // Output energy over capture energy, averaged over a few frames.
  static constexpr float kNearendKeptShare = 0.3f;
  float kept_share_ = 1.f;
  // The estimate the alignment follows, and the correction in blocks that the adaptive filter's
  // own response has asked for since.
  std::optional<float> followed_estimate_;
  int confirmed_offset_blocks_ = 0;
  int blocks_since_realignment_ = 0;
  std::array<float, 32> partition_energy_{};
  float measured_decay_;  // starts from the configured decay
  FreeDecayEstimator free_decay_;
  std::array<float, kFrameSize> render_scaled_{};
  std::array<float, kFrameSize> render_filtered_{};  // render_scaled_ after render_high_pass_
  std::array<float, kFrameSize> capture_scaled_{};
  FftData capture_spectrum_{};
  Spectrum capture_power_{};
  Subtractor::Output linear_{};
  Spectrum nearend_{};
  Spectrum capture_smoothed_{};  // capture_power_, smoothed as nearend_ is
  FftData render_spectrum_{};
  Spectrum render_power_{};      // of the render block just played
  Spectrum predicted_echo_{};
  Spectrum predicted_echo_smoothed_{};  // smoothed as nearend_ is
  Spectrum steady_echo_{};              // the room's steady prediction
  // The speech band's echo as the lesser of the quick and steady predictions gives it, smoothed
  // over about 100 ms.
  float steady_band_echo_smoothed_ = 0.f;
  // The speech band's capture above the noise, and its steady echo, over about 150 ms.
  float sustained_capture_ = 0.f;
  float sustained_steady_echo_ = 0.f;
  Spectrum residual_{};
  Spectrum tail_{};
  Spectrum gain_{};
  FftData output_spectrum_{};
};

}  // namespace sonalith::aec3
